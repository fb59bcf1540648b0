#pragma once
#include "common/TextView.h"

namespace gw {

// What the test run needs of the dialog that hosts it.
class TestRunHost {
 public:
  virtual ~TestRunHost() = default;
  virtual TextView& View() = 0;
  virtual void EnableCopy() = 0;
  virtual void EnableOk() = 0;
  // Forced close of the host dialog (the run's fatal end).
  virtual void ForceClose() = 0;
};

}  // namespace gw
