// The start that install and uninstall share: rights checks, the
// un-installer record (install only), the service control manager and the
// search for the suite's services.
#include <string>

#include "common/ExitCodes.h"
#include "common/Messages.h"
#include "common/SetupLog.h"
#include "common/SetupOptions.h"
#include "common/WebAddresses.h"
#include "engine/InstallChecks.h"
#include "engine/RunSteps.h"
#include "engine/UninstallRegistration.h"
#include "support/ServiceControl.h"
#include "support/Suite.h"
#include "support/SystemChecks.h"

namespace gw {

namespace {

void CheckAdministrator(RunContext& run) {
  run.transcript.Label("Checking user is Administrator");
  run.transcript.View().SetInsertionPointEnd();
  if (IsUserAdmin()) {
    run.transcript.Ok();
    return;
  }
  ShowMessage(std::string("  **ERROR:  Since this program needs to install a system service, it must be run as "
                          "Administrator.  If you need assistance with this, please visit our FAQ page at:  ") +
              kSupportFaqAddress);
  run.transcript.Error();
}

void CheckPrivileges(RunContext& run) {
  run.transcript.Label("Checking Administrator privileges");
  char errorText[1025] = {};
  if (EnableSetupPrivileges(errorText, 1024) != 0) {
    run.transcript.Ok();
    return;
  }
  ShowMessage(Format("  **ERROR:  The administrator privilege check failed. (%s)  If you need assistance with this, "
                     "please visit our FAQ page at:  ",
                     errorText) +
              kSupportFaqAddress);
  run.transcript.Error();
}

// Before any service is touched, whatever the later steps do.
void RecordUninstaller(RunContext& run) {
  SetupOptions& options = Options();
  if (options.noUninstall) return;
  std::string folder = options.dllPath;  // empty without install-dlls: the system directory
  if (options.uninstallerPathOption) {
    folder = *options.uninstallerPathOption;
    options.uninstallerPath = folder;
  }
  RegisterUninstaller(folder, &run.transcript.View());
}

void OpenManager(RunContext& run) {
  run.transcript.Label("Opening Service Control Manager");
  Pump();
  run.manager = OpenServiceManager();
  if (run.manager) {
    run.transcript.Ok();
    return;
  }
  run.transcript.Error();
  ShowMessage(std::string("  **ERROR:  ") + kManagerErrorText);
  ClosePageAndExit(run, kExitNoServiceManager);
}

}  // namespace

bool RunStartSteps(RunContext& run) {
  CheckAdministrator(run);
  CheckPrivileges(run);
  if (Options().installMode) {
    if (!CheckBeforeChanging(run)) return StopInstallRun(run);
    RecordUninstaller(run);
  }
  OpenManager(run);
  run.transcript.Label("Searching for GlntWchA");
  run.serviceA = OpenSuiteService(run.manager, kServiceA);
  run.serviceB = OpenSuiteService(run.manager, kServiceB);
  run.driverK = OpenSuiteService(run.manager, kDriverK);
  return true;
}

}  // namespace gw
