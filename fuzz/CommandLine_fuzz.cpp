// The command line and its option rules: any list of arguments either gives
// consistent settings or ends the process with exit code 2 after showing a
// box; nothing else may happen.
//
// Input: the arguments after the program name, separated by zero bytes.
//
// It found that "--" followed by a character that cannot start an option name
// ("--=x") made the toolkit's parser fail inside itself; such arguments are now
// refused before parsing.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "common/CommandLine.h"
#include "common/ExitCodes.h"
#include "common/SetupOptions.h"
#include "fuzz/FuzzSupport.h"
#include "platform/model/ModelPlatform.h"

namespace gw::fuzz {
namespace {

constexpr std::size_t kMaxArguments = 64;

struct Outcome {
  int exitCode = -1;  // -1: ReadOptions returned
  SetupOptions options;
  std::size_t boxes = 0;
  bool logged = false;  // the refusal went to the setup log (--no-display among the arguments)
  bool install = false;
  bool uninstall = false;
  bool dllOption = false;
  std::string dllValue;

  std::string Describe() const {
    return "exit " + std::to_string(exitCode) + ", boxes " + std::to_string(boxes) + ", noPrompts " +
           std::to_string(options.noPrompts) + ", noDisplay " + std::to_string(options.noDisplay) + ", installDlls " +
           std::to_string(options.installDlls) + " \"" + Escaped(options.dllPath) + "\"";
  }
};

std::vector<std::string> SplitArguments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  if (size == 0) return args;
  args.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (args.size() == kMaxArguments) break;
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  return args;
}

Outcome Read(const std::vector<std::string>& args) {
  model::ModelPlatform os;
  Outcome outcome;
  const SettingsScope settings(outcome.options);

  std::vector<std::string> owned;
  owned.push_back("gwsvc.exe");
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);

  try {
    ReadOptions(static_cast<int>(owned.size()), argv.data());
  } catch (const model::ProcessExit& exit) {
    outcome.exitCode = exit.code;
  }
  outcome.boxes = os.ui.boxes.size();
  outcome.logged = !os.files.Contents("C:\\windows\\system32\\LogFiles\\Glintwatch\\gwsvc.log").empty();
  outcome.install = CommandLineHas("i");
  outcome.uninstall = CommandLineHas("u");
  outcome.dllOption = CommandLineValue("install-dlls", outcome.dllValue);
  return outcome;
}

void Check(const std::vector<std::string>& args, const Outcome& outcome) {
  const std::string what = outcome.Describe();
  if (outcome.exitCode != -1) {
    // Every way out of reading the options is the usage exit, and the user is
    // always told why: in a box, or, with --no-display, in the setup log alone.
    GW_FUZZ_CHECK(outcome.exitCode == kExitUsage, what);
    const bool unattended = std::find(args.begin(), args.end(), std::string("--no-display")) != args.end();
    GW_FUZZ_CHECK(unattended ? outcome.boxes == 0 && outcome.logged : outcome.boxes >= 1, what);
    return;
  }
  // A command line that is accepted shows nothing.
  GW_FUZZ_CHECK(outcome.boxes == 0, what);
  const SetupOptions& options = outcome.options;
  if (args.empty()) {
    GW_FUZZ_CHECK(!options.noPrompts && !options.noDisplay && !options.installDlls, what);
    return;
  }
  GW_FUZZ_CHECK(!options.noDisplay || options.noPrompts, what);
  GW_FUZZ_CHECK(!options.noPrompts || outcome.install || outcome.uninstall, what);
  GW_FUZZ_CHECK(options.installDlls == outcome.dllOption, what);
  if (options.installDlls) GW_FUZZ_CHECK(options.dllPath == outcome.dllValue, what);
}

}  // namespace
}  // namespace gw::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gw::fuzz;
  const std::vector<std::string> args = SplitArguments(data, size);
  const Outcome first = Read(args);
  Check(args, first);
  // Nothing of one run may leak into the next: the same arguments read again
  // give the same result.
  const Outcome second = Read(args);
  GW_FUZZ_CHECK(first.Describe() == second.Describe(), first.Describe() + " then " + second.Describe());
  return 0;
}
