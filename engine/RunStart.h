#pragma once
// The start that install and uninstall share: the rights checks, then the
// service control manager and the search for the suite's services.
#include "engine/RunContext.h"

namespace gw {

// "Checking user is Administrator" and "Checking Administrator privileges":
// a failure is shown and the run goes on.
void CheckRights(RunContext& run);

// "Opening Service Control Manager" (without one the run ends with exit code
// 3), then "Searching for GlntWchA": the three services the run found.
void OpenManagerAndFindSuite(RunContext& run);

}  // namespace gw
