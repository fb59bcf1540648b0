#pragma once
// What the install/uninstall run needs of the wizard page that hosts it.
#include <string>

#include "common/TextView.h"

namespace gw {

class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual TextView& View() = 0;
  virtual bool PageShown() = 0;
  // The wizard's Next and Back buttons; either may be missing (then nothing happens).
  virtual void EnableNext(bool enable) = 0;
  virtual void EnableBack(bool enable) = 0;
  // A click on Next from code, as if the user had clicked it.
  virtual void PressNext() = 0;
  virtual void SetWizardTitle(const std::string& title) = 0;
  // Hides the main frame, the page's text view, the page and the wizard.
  virtual void HideAll() = 0;
  // Shows the agreement modally; returns only when the user agreed.
  virtual void ShowAgreement() = 0;
  // Forced close request to the page (before the process ends).
  virtual void ForceClose() = 0;
};

struct RunPageFlags {
  bool runStarted = false;
  bool runFinished = false;
};

}  // namespace gw
