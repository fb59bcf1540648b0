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

// What an exit code tells support staff, for the setup log's closing line.
inline const char* ExitCodeMeaning(int code) {
  switch (code) {
    case kExitFinished: return "the wizard ended";
    case kExitDeclinedAgreement: return "the licence agreement was declined";
    case kExitUsage: return "help, or a command line that cannot be run";
    case kExitNoServiceManager: return "the service control manager cannot be opened";
    case kExitServiceNotOpened: return "GlntWchA cannot be opened after installing";
    case kExitServiceNotCreated: return "the GlntWchA service cannot be created";
    case kExitNoRights: return "no administrator rights, or the game's gwclgame.cfg cannot be written";
    case kExitStoppedUnattended: return "the unattended install stopped before its end";
    case kExitUnexpectedFailure: return "an unexpected failure ended the run";
    case kExitSetupBusy: return "another Glintwatch setup held the setup lock";
  }
  return "an exit code of no meaning of its own";
}

}  // namespace gw
