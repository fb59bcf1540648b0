// STUB: replaced by the install and uninstall sequences.
#include "engine/InstallRun.h"

#include "app/SetupOptions.h"

namespace gw {
void InstallUninstallRun(RunHost& host, RunPageFlags& flags) {
  if (flags.runFinished) {
    if ((Options().noPrompts && host.PageShown()) || Options().noDisplay) host.PressNext();
    return;
  }
  if (!host.PageShown() || flags.runStarted) return;
  flags.runStarted = true;
  flags.runFinished = false;
  host.EnableNext(true);
  host.EnableBack(true);
  flags.runFinished = true;
}
}  // namespace gw
