#pragma once
// The install page's side of its run: once per visit it takes the wizard's
// title, holds the buttons, asks for the agreement and hides everything when
// nothing may be shown, then hands the page to the install or uninstall run;
// an unattended wizard moves on once that run has finished. Free of the
// toolkit: it reaches the page only through InstallPageHost.
#include <string>

#include "engine/RunHost.h"

namespace gw {

// The page as its own side of the run sees it; the run itself sees only the
// RunHost part.
class InstallPageHost : public RunHost {
 public:
  virtual bool PageShown() = 0;
  // A click on Next from code, as if the user had clicked it.
  virtual void PressNext() = 0;
  virtual void SetWizardTitle(const std::string& title) = 0;
  // Hides the main frame, the page's text view, the page and the wizard.
  virtual void HideAll() = 0;
  // Shows the agreement modally; returns only when the user agreed.
  virtual void ShowAgreement() = 0;
};

// Where the page's run stands during one visit of the page.
struct RunPageFlags {
  bool runStarted = false;
  bool runFinished = false;
};

// The page's idle work.
void InstallPageIdle(InstallPageHost& page, RunPageFlags& flags);

}  // namespace gw
