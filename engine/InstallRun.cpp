// The entry shared by install and uninstall.
#include "engine/InstallRun.h"

#include "common/SetupOptions.h"
#include "engine/RunSteps.h"
#include "support/SystemChecks.h"

namespace gw {

bool RunInstallOrUninstall(RunHost& host) {
  RunContext run(host);
  run.transcript.Restart();
  run.firewallWanted = HasFirewallToConfigure();
  return RunStartSteps(run) && (Options().installMode ? RunInstallSteps(run) : RunUninstallSteps(run));
}

}  // namespace gw
