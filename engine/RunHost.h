#pragma once
// The wizard page that hosts the install/uninstall run. The run itself uses
// the view, the buttons and the forced close; the rest is the page's own
// side of the run (its title, the agreement, hiding, moving on).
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

}  // namespace gw
