#pragma once
// The start of every run once its command line is read: the setup lock,
// then a fresh setup log with its start lines.
#include "app/SetupLock.h"

namespace gw {

// Waits for the setup lock and restarts the setup log. A run that had to
// wait says so in its log; one that never gets the lock leaves the other
// run's log as it is but for one closing line, and ends with exit code 9.
// The returned lock is to be kept to the end of the process.
SetupLock BeginSetup();

}  // namespace gw
