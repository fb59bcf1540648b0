#pragma once
// The seams a test may swap (the platform, the settings, the wizard's runs)
// each have one value in use, reached through a pointer of their own file.
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace gw {

// Points `current` at `value` until the scope ends, then puts back what it
// pointed at before. Scopes end in the reverse order they began, as locals
// and members do; any other order is a fault and stops the process (`what`
// names the seam in the message).
template <typename T>
class [[nodiscard]] InUseScope {
 public:
  InUseScope(T*& current, T& value, const char* what)
      : current_(current), value_(&value), previous_(std::exchange(current, &value)), what_(what) {}
  ~InUseScope() {
    if (current_ != value_) {
      std::fprintf(stderr, "%s scopes ended out of order\n", what_);
      std::abort();
    }
    current_ = previous_;
  }
  InUseScope(const InUseScope&) = delete;
  InUseScope& operator=(const InUseScope&) = delete;

 private:
  T*& current_;
  T* const value_;
  T* const previous_;
  const char* const what_;
};

}  // namespace gw
