#include "ui/RunHooks.h"

#include "diagnostics/TestSequence.h"
#include "engine/InstallRun.h"

namespace gw {

namespace {
RunHooks RealRuns() {
  RunHooks hooks;
  hooks.installRun = [](RunHost& host) { return RunInstallOrUninstall(host); };
  hooks.serviceTests = [](TestRunHost& host) { RunServiceTests(host); };
  return hooks;
}
}  // namespace

RunHooks& Runs() {
  static RunHooks hooks = RealRuns();
  return hooks;
}

void UseRealRuns() { Runs() = RealRuns(); }

}  // namespace gw
