#pragma once

namespace gw {

enum ExitCode : int {
  kExitFinished = 0,              // the wizard has ended (finished or cancelled)
  kExitDeclinedAgreement = 1,
  kExitUsage = 2,                 // help, a faulty command line, or a display option without -i/-u
  kExitNoServiceManager = 3,
  kExitServiceNotOpened = 4,      // GlntWchA cannot be opened after installing
  kExitServiceNotCreated = 5,
  kExitNoRights = 6,              // not an administrator, or the game configuration cannot be written
  kExitStoppedUnattended = 7,     // an unattended install stopped before its end
  kExitUnexpectedFailure = 8,     // an unexpected exception ended the run (the log names it)
  kExitSetupBusy = 9,             // another setup held the setup lock for the whole wait
};

}  // namespace gw
