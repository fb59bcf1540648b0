#pragma once
// The runs the wizard starts, reached through one seam so that the user
// interface can be tested with stand-in runs. The program never changes them.
#include <functional>

#include "diagnostics/TestRunHost.h"
#include "engine/RunHost.h"

namespace gw {

struct RunHooks {
  // The install or uninstall run of the install page (RunInstallOrUninstall);
  // true when it reached its normal end.
  std::function<bool(RunHost&)> installRun;
  // The service test run of a TestServicesDialog (the free RunServiceTests).
  std::function<void(TestRunHost&)> serviceTests;
};

// The runs in use; the real ones unless a test replaced them.
RunHooks& Runs();
// Puts the real runs back.
void UseRealRuns();

}  // namespace gw
