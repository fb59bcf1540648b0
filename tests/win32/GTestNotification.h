#pragma once
// GoogleTest's Notification for the Windows test build. The win32 thread model
// of the mingw compiler that wxMSW is built with has no std::mutex or
// std::condition_variable, which GoogleTest's own Notification needs; this one
// takes its place (GTEST_HAS_NOTIFICATION_). Only GoogleTest's thread helpers
// use it, and our tests start no threads, so a spin wait is enough.
#include <atomic>

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) {
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing
