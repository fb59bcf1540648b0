// Virtual time against real time on the in-memory model: whole runs of the
// program's logic (an install on a clean machine, the service tests against
// a healthy suite and against one that never answers, an uninstall), each
// timed on the model's clock and on the wall clock.
//
//   gw_bench_model_clock [rounds]
#include <wx/init.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "common/SetupOptions.h"
#include "diagnostics/TestSequence.h"
#include "platform/model/ModelPlatform.h"
#include "platform/model/ModelSuite.h"
#include "tests/support/FakePageHost.h"
#include "tests/support/FakeTestHost.h"
#include "ui/InstallPageRun.h"

namespace gw::bench {
namespace {

constexpr const char* kServiceA = "C:\\windows\\system32\\GlntWchA.exe";

// A machine as the installer finds it, the program's own file in place and a
// well-signed GlntWchA wherever it lands.
void PrepareMachine(model::ModelPlatform& os) {
  os.files.AddFile(os.system.executablePath, "setup program bytes");
  os.files.AddDir(os.system.appDataDirectory);
  os.trust.signatures[L"C:\\windows\\system32\\GlntWchA.exe"] = {};
}

struct Figures {
  std::uint32_t virtualMs = 0;
  double wallMs = 0;
  bool ended = true;  // false when the run ended the process
};

Figures Timed(model::ModelPlatform& os, const std::function<void()>& run) {
  Figures figures;
  const std::uint32_t start = os.core.Now();
  Stopwatch wall;
  try {
    run();
  } catch (const model::ProcessExit&) {
    figures.ended = false;
  }
  figures.wallMs = wall.Seconds() * 1e3;
  figures.virtualMs = os.core.Now() - start;
  return figures;
}

Figures Install() {
  model::ModelPlatform os;
  SetupOptions options;
  const SettingsScope settings(options);
  PrepareMachine(os);
  testing::FakePageHost host;
  RunPageFlags flags;
  Figures figures = Timed(os, [&] { InstallPageIdle(host, flags); });
  figures.ended = figures.ended && flags.runFinished && os.files.HasFile(kServiceA);
  return figures;
}

Figures Uninstall() {
  model::ModelPlatform os;
  SetupOptions options;
  const SettingsScope settings(options);
  options.installMode = false;
  PrepareMachine(os);
  model::ModelSuite suite(os);
  suite.InstallServiceA();
  os.files.AddFile(kServiceA, "installed A");
  testing::FakePageHost host;
  RunPageFlags flags;
  Figures figures = Timed(os, [&] { InstallPageIdle(host, flags); });
  figures.ended = figures.ended && flags.runFinished;
  return figures;
}

Figures ServiceTests(bool answering) {
  model::ModelPlatform os;
  SetupOptions options;
  const SettingsScope settings(options);
  PrepareMachine(os);
  model::SuiteScript script;
  if (!answering) {
    script.answerVersionA = false;
    script.startReply = "";
    script.answerVersionB = false;
  }
  model::ModelSuite suite(os, script);
  suite.InstallServiceA();
  testing::FakeTestHost host;
  return Timed(os, [&] { RunServiceTests(host); });
}

}  // namespace
}  // namespace gw::bench

int main(int argc, char** argv) {
  using namespace gw::bench;
  wxInitializer toolkit;
  if (!toolkit.IsOk()) return 1;
  const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 20;

  struct Case {
    const char* name;
    std::function<Figures()> run;
  };
  const std::vector<Case> cases = {
      {"install on a clean machine", Install},
      {"service tests, healthy suite", [] { return ServiceTests(true); }},
      {"service tests, silent suite", [] { return ServiceTests(false); }},
      {"uninstall", Uninstall},
  };
  std::printf("== Model runs: virtual time vs real time (median of %d rounds)\n", rounds);
  for (const Case& c : cases) {
    std::vector<double> walls;
    Figures last;
    for (int i = 0; i < rounds; ++i) {
      last = c.run();
      walls.push_back(last.wallMs);
    }
    const double wall = Median(walls);
    std::printf("  %-30s virtual %8.1f s   real %8.3f ms   speed-up %9.0fx%s\n", c.name, last.virtualMs / 1e3, wall,
                wall > 0 ? last.virtualMs / wall : 0.0, last.ended ? "" : "   (run did not reach its normal end)");
  }
  return 0;
}
