#pragma once
// The runs the wizard starts, reached through one seam so that the user
// interface can be tested with stand-in runs. The program never changes them.
#include <functional>

#include "diagnostics/TestRunHost.h"
#include "engine/RunHost.h"
#include "platform/InUseScope.h"

namespace gw {

struct RunHooks {
  // The install or uninstall run of the install page (RunInstallOrUninstall);
  // true when it reached its normal end.
  std::function<bool(RunHost&)> installRun;
  // The service test run of a TestServicesDialog (the free RunServiceTests).
  std::function<void(TestRunHost&)> serviceTests;
};

// The runs in use: those of the innermost RunsScope, else the real ones.
const RunHooks& Runs();

// Makes `hooks` the runs in use until the scope ends, then puts back the
// runs of before (tests). Scopes end in the reverse order they began; any
// other order is a fault and stops the process.
class [[nodiscard]] RunsScope {
 public:
  explicit RunsScope(RunHooks hooks);

 private:
  const RunHooks hooks_;
  InUseScope<const RunHooks> inUse_;
};

}  // namespace gw
