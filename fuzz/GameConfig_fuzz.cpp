// The game's gwclgame.cfg, whatever it held, through EnableGameClient.
//
// Rules checked: with nothing made to fail, any former contents end as the
// one line "cl_glintwatch 1" CR LF and the step writes a green "OK"; when a
// file call fails, the process ends with exit code 6 after a forced close and
// one box (none under no-display), and the file is never left half written
// (it holds its former bytes, nothing, or the new line); no temporary file
// stays behind in any case.
//
// Input: a choice byte (file present or not, an injected failure and which
// of its calls it hits), then the file's former contents.
#include <cstdint>
#include <string>

#include "common/ExitCodes.h"
#include "common/SetupOptions.h"
#include "engine/ClientFiles.h"
#include "engine/RunEnd.h"
#include "fuzz/FuzzSupport.h"
#include "platform/model/ModelPlatform.h"
#include "tests/support/FakeHosts.h"

namespace gw::fuzz {
namespace {

constexpr const char* kGameFolder = "C:\\Games\\Quillbarrow";
constexpr const char* kConfig = "C:\\Games\\Quillbarrow\\gw\\gwclgame.cfg";
constexpr const char* kLine = "cl_glintwatch 1\r\n";

constexpr const char* kInjections[] = {
    nullptr,   "GetFileAttributesA", "GetFileAttributesW", "CreateFileW:new", "CreateFileA:read", "WriteFile",
    "CloseHandle:file", "MoveFileExA", "RtlGenRandom",
};

}  // namespace
}  // namespace gw::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gw;
  using namespace gw::fuzz;
  FuzzedDataProvider input(data, size);
  const bool present = input.ConsumeBool();
  const bool noDisplay = input.ConsumeBool();
  const char* injection = kInjections[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kInjections) - 1)];
  const int skip = input.ConsumeIntegralInRange<int>(0, 2);
  const std::string former = input.ConsumeRemainingBytesAsString();

  model::ModelPlatform os;
  SetupOptions options;
  options.noDisplay = noDisplay;
  const SettingsScope settings(options);
  const ClientFolders folders = MakeClientFolders(kGameFolder);
  os.files.AddDir(folders.client);
  if (present) os.files.AddFile(kConfig, former);
  if (injection != nullptr) os.core.FailCall(injection, 5, 1, skip);

  testing::FakeRunHost host;
  int exitCode = -1;
  try {
    RunOnHost(host, [&](RunContext& run) {
      EnableGameClient(run, folders);
      return RunEnd::Finish();
    });
  } catch (const model::ProcessExit& exit) {
    exitCode = exit.code;
  }

  const std::string now = os.files.Contents(kConfig);
  const std::string what = "exit " + std::to_string(exitCode) + ", inject " + (injection ? injection : "-") + " skip " +
                           std::to_string(skip) + ", present " + std::to_string(present) + ", file now \"" +
                           Escaped(now) + "\"\n" + host.view.Text();
  // No temporary file left: the folder holds the configuration or nothing.
  for (const auto& name : os.files.FilesIn(folders.client))
    GW_FUZZ_CHECK(name == os.files.Normalise(kConfig), what + ", left " + name);
  GW_FUZZ_CHECK(host.view.CurrentStyle() == TextStyle::Normal, what);
  // A failed open, read, write, close or replace of the file is never a
  // success (a failed existence test only makes the step create the file; a
  // failed look at links finds none).
  const bool fired = injection != nullptr && os.core.CountCalls(injection) > skip;
  if (fired && std::string(injection) != "GetFileAttributesA" && std::string(injection) != "GetFileAttributesW")
    GW_FUZZ_CHECK(exitCode == kExitNoRights, what + " (after a failed file call)");
  if (exitCode == -1) {
    GW_FUZZ_CHECK(now == kLine, what);
    GW_FUZZ_CHECK(host.view.LastAppend().text == "OK\n" && host.view.LastAppend().style == TextStyle::Good, what);
    GW_FUZZ_CHECK(host.Count("force-close") == 0 && os.ui.boxes.empty(), what);
  } else {
    GW_FUZZ_CHECK(injection != nullptr, what + " (nothing was made to fail)");
    GW_FUZZ_CHECK(exitCode == kExitNoRights, what);
    GW_FUZZ_CHECK(host.Count("force-close") == 1, what);
    GW_FUZZ_CHECK(os.ui.boxes.size() == (noDisplay ? 0u : 1u), what);
    GW_FUZZ_CHECK(host.view.Text().find("ERROR - Failed to ") != std::string::npos, what);
    const bool intact = present ? os.files.HasFile(kConfig) && now == former
                                : !os.files.HasFile(kConfig) || now.empty();
    GW_FUZZ_CHECK(intact || now == kLine, what);
  }
  return 0;
}
