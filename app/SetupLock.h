#pragma once
// One setup at a time. Two runs at once would stop each other's services,
// delete each other's log and leave an install without its uninstall entry,
// so every install, uninstall or test run holds a system-wide named mutex
// from before its log is restarted to its end.
#include <cstdint>

#include "platform/Handle.h"

namespace gw {

// Global\: one setup per machine, across sessions.
constexpr const char* kSetupLockName = "Global\\GlintwatchServiceSetup";
// A second setup waits this long for the first to finish; a process that
// holds the mutex for ever cannot make it wait longer.
constexpr std::uint32_t kSetupLockWaitMs = 5 * 60 * 1000;
constexpr std::uint32_t kSetupLockPollMs = 250;

struct SetupLock {
  MutexHandle mutex;  // open for as long as the lock is held
  bool held = false;
  std::uint32_t waitedMs = 0;  // 0 when nobody else held it
  bool givenUp = false;        // the waiter gave up before the time was up
};

// Someone who watches a wait for the lock (the player, through a window
// that says that this setup waits).
class SetupLockWaiter {
 public:
  virtual ~SetupLockWaiter() = default;
  // Called before each pause while another setup holds the lock; true to
  // stop waiting.
  virtual bool GiveUp(std::uint32_t waitedMs) = 0;
};

// Takes the lock, polling through the one clock while someone else holds it
// (a mutex whose holder ended without letting go counts as taken), for at
// most kSetupLockWaitMs, or until `waiter` gives up.
SetupLock TakeSetupLock(SetupLockWaiter* waiter = nullptr);

}  // namespace gw
