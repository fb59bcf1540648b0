#include "app/StartUp.h"

#include "common/CommandLine.h"
#include "common/ExitCodes.h"
#include "common/Messages.h"
#include "common/SetupLog.h"
#include "common/Version.h"
#include "platform/Platform.h"
#include "support/SystemChecks.h"

namespace gw {

namespace {

[[noreturn]] void EndWithoutLock(const SetupLock& lock) {
  // The log belongs to the run that holds the lock: not a byte of it is
  // ours. A player who pressed Cancel knows why the setup ended.
  if (!lock.givenUp)
    ShowMessage("  **ERROR:  Another Glintwatch setup is still running.  Please start this setup again once it has "
                "finished.");
  EndProcess(kExitSetupBusy);
}

}  // namespace

SetupLock BeginSetup(SetupLockWaiter* waiter) {
  SetupLock lock = TakeSetupLock(waiter);
  if (!lock.held) EndWithoutLock(lock);

  // Every run starts a fresh setup log; the earlier runs' logs are kept.
  RestartSetupLog();
  AppendLog(nullptr, Format("Starting Glintwatch Service Installer (v%d.%d) (%s)\n", kVersionMajor, kVersionMinor,
                            Os().system.LocalDateTimeText().c_str()));
  AppendLog(nullptr, Format("  %s %s\n", Os().system.OsDescription().c_str(), IsWow64() ? "64-bit" : "32-bit"));
  AppendLog(nullptr, "  Glintwatch DLL Install Files Included");
  if (lock.waitedMs > 0) {
    // The start lines stay together and first: the note follows the line
    // that the run's first text ends.
    const unsigned seconds = (lock.waitedMs + 999) / 1000;
    AppendLogAfterThisLine(
        Format("  Waited %u second%s for another Glintwatch setup to finish\n", seconds, seconds == 1 ? "" : "s"));
  }
  return lock;
}

void NoteRunEnd(int exitCode) { LogRunEnd(exitCode); }

void EndRefusedWithoutDisplay(const std::string& text) {
  // Like every run that writes the log, it waits its turn and starts a log of
  // its own, so that a deployment tool finds the reason in gwsvc.log.
  const SetupLock lock = BeginSetup();
  const ProcessEndNoteScope endNote(&NoteRunEnd);
  RefuseWithoutDisplay(text);
}

}  // namespace gw
