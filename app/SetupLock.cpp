#include "app/SetupLock.h"

#include "platform/Platform.h"

namespace gw {

SetupLock TakeSetupLock(SetupLockWaiter* waiter) {
  SystemApi& system = Os().system;
  SetupLock lock;
  const std::uint32_t start = system.TickCount();
  bool someoneElseHeldIt = false;
  for (;;) {
    // Opened again after a failure: a mutex that someone else made and that
    // we may not open can go away with its maker.
    if (!lock.mutex) lock.mutex = system.OpenNamedMutex(kSetupLockName);
    if (lock.mutex) {
      const MutexTry taken = system.TryTakeMutex(lock.mutex);
      if (taken == MutexTry::Taken || taken == MutexTry::TakenAbandoned) {
        lock.held = true;
        lock.waitedMs = someoneElseHeldIt ? system.TickCount() - start : 0;
        return lock;
      }
      if (taken == MutexTry::Failed) lock.mutex.Close();
    }
    someoneElseHeldIt = true;
    lock.waitedMs = system.TickCount() - start;
    if (lock.waitedMs >= kSetupLockWaitMs) {
      lock.mutex.Close();
      return lock;
    }
    if (waiter != nullptr && waiter->GiveUp(lock.waitedMs)) {
      lock.givenUp = true;
      lock.mutex.Close();
      return lock;
    }
    system.Sleep(kSetupLockPollMs);
  }
}

}  // namespace gw
