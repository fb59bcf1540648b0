// The entry shared by install and uninstall.
#include "engine/InstallRun.h"

#include "common/SetupOptions.h"
#include "engine/InstallSequence.h"
#include "engine/RunEnd.h"
#include "engine/UninstallSequence.h"
#include "support/SystemChecks.h"

namespace gw {

bool RunInstallOrUninstall(RunHost& host) {
  return RunOnHost(host, [](RunContext& run) {
    // The page is cleared here, once per run, before either sequence writes; firewallWanted is
    // decided once and later read by the install's firewall step.
    run.transcript.Restart();
    run.firewallWanted = HasFirewallToConfigure();
    return Options().installMode ? RunInstall(run) : RunUninstall(run);
  });
}

}  // namespace gw
