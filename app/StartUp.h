#pragma once
// The start of every run once its command line is read: the setup lock,
// then a fresh setup log with its start lines.
#include <string>

#include "app/SetupLock.h"

namespace gw {

// Waits for the setup lock (telling `waiter`, if any) and restarts the setup
// log. A run that had to wait says so in its log; one that never gets the
// lock, or whose waiter gave up, leaves the other run's log untouched and
// ends with exit code 9. The returned lock is to be kept to the end of the
// process.
SetupLock BeginSetup(SetupLockWaiter* waiter = nullptr);

// The closing line of the setup log, for ProcessEndNoteScope: every run that
// started a log ends it with its exit code and command line.
void NoteRunEnd(int exitCode);

// The end of a run that refused its command line under --no-display: the
// setup lock and a fresh log, then the refusal's text in the log and on the
// console, the closing line, and exit code 2. No box is shown.
[[noreturn]] void EndRefusedWithoutDisplay(const std::string& text);

}  // namespace gw
