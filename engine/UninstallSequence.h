#pragma once
// The uninstall: the shared start, then stop and delete the three services
// and remove their firewall entries, files (the test's copies too), registry
// entries and logs.
#include "engine/RunEnd.h"

namespace gw {

RunEnd RunUninstall(RunContext& run);

}  // namespace gw
