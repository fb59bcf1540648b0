#pragma once
// The start of every run once its command line is read: the setup lock,
// then a fresh setup log with its start lines.
#include "app/SetupLock.h"

namespace gw {

// Waits for the setup lock (telling `waiter`, if any) and restarts the setup
// log. A run that had to wait says so in its log; one that never gets the
// lock, or whose waiter gave up, leaves the other run's log untouched and
// ends with exit code 9. The returned lock is to be kept to the end of the
// process.
SetupLock BeginSetup(SetupLockWaiter* waiter = nullptr);

}  // namespace gw
