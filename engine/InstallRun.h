#pragma once
#include "engine/RunHost.h"

namespace gw {

// The install page's idle handler: starts the install or uninstall once per
// visit, and advances an unattended wizard once the run has finished.
void InstallUninstallRun(RunHost& host, RunPageFlags& flags);

}  // namespace gw
