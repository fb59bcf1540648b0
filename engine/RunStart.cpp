/*
 * Runs the start that install and uninstall share, in order: the administrator and privilege
 * checks, then the service manager and the search for the three suite services. A failed rights
 * check writes ERROR and shows a message, but the run goes on. Without a service manager the run
 * ends with its exit code through EndRun. The three service handles are stored in the run's
 * context for the steps that follow.
 */
#include "engine/RunStart.h"

#include <string>

#include "common/ExitCodes.h"
#include "common/Messages.h"
#include "common/SetupLog.h"
#include "common/WebAddresses.h"
#include "engine/RunEnd.h"
#include "support/ServiceControl.h"
#include "support/Suite.h"
#include "support/SystemChecks.h"

namespace gw {

namespace {

void CheckAdministrator(RunContext& run) {
  run.transcript.Label("Checking user is Administrator");
  // Moves the view's insertion point to the end before this label's result is written.
  run.transcript.View().SetInsertionPointEnd();
  if (IsUserAdmin()) {
    run.transcript.Ok();
    return;
  }
  ShowMessage(NotAdministratorMessage());
  run.transcript.Error();
}

void CheckPrivileges(RunContext& run) {
  run.transcript.Label("Checking Administrator privileges");
  // The buffer has one byte more than the 1024 passed, so the text always ends in a terminator.
  char errorText[1025] = {};
  // A nonzero result means the privileges were enabled.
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

void OpenManager(RunContext& run) {
  run.transcript.Label("Opening Service Control Manager");
  Pump();
  run.manager = OpenServiceManager();
  if (run.manager) {
    run.transcript.Ok();
    return;
  }
  // ERROR goes on the page first, then the message, and then the run ends without returning.
  run.transcript.Error();
  ShowMessage(std::string("  **ERROR:  ") + kManagerErrorText);
  EndRun(kExitNoServiceManager);
}

}  // namespace

void CheckRights(RunContext& run) {
  CheckAdministrator(run);
  CheckPrivileges(run);
}

void OpenManagerAndFindSuite(RunContext& run) {
  OpenManager(run);
  // No OK or ERROR is written after this label here.
  run.transcript.Label("Searching for GlntWchA");
  // Each handle holds whatever the open returns, found or not.
  run.serviceA = OpenSuiteService(run.manager, kServiceA);
  run.serviceB = OpenSuiteService(run.manager, kServiceB);
  run.driverK = OpenSuiteService(run.manager, kDriverK);
}

}  // namespace gw
