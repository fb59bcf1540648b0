#pragma once
// What the install and uninstall runs need of the page that hosts them: the
// view they write into, the wizard's buttons, and the forced close before the
// process ends. The page's own side of the run (its title, the agreement,
// hiding, moving on) is the page's: ui/InstallPageRun.h.
#include "common/TextView.h"

namespace gw {

class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual TextView& View() = 0;
  // The wizard's Next and Back buttons; either may be missing (then nothing happens).
  virtual void EnableNext(bool enable) = 0;
  virtual void EnableBack(bool enable) = 0;
  // Forced close request to the page (before the process ends).
  virtual void ForceClose() = 0;
};

}  // namespace gw
