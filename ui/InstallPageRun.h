#pragma once
// The install page's side of its run: once per visit it takes the wizard's
// title, holds the buttons, asks for the agreement and hides everything when
// nothing may be shown, then hands the page to the install or uninstall run;
// an unattended wizard moves on once that run has finished. Free of the
// toolkit: it reaches the page only through RunHost.
#include "engine/RunHost.h"

namespace gw {

// Where the page's run stands during one visit of the page.
struct RunPageFlags {
  bool runStarted = false;
  bool runFinished = false;
};

// The page's idle work.
void InstallPageIdle(RunHost& page, RunPageFlags& flags);

}  // namespace gw
