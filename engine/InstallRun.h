#pragma once
#include "engine/RunHost.h"

namespace gw {

// The install or the uninstall (Options().installMode) on the page that
// hosts it: the page is cleared, then the steps run. True when the run
// reached its normal end; false when it stopped with Back enabled; a fatal
// end closes the page and ends the process.
bool RunInstallOrUninstall(RunHost& host);

}  // namespace gw
