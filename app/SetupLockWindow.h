#pragma once
// What a player sees while this setup waits for another one to finish: a
// small window saying so, with Cancel. Shown at the first pause of the wait
// (a free lock shows nothing) and gone with the object.
#include <cstdint>
#include <memory>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/weakref.h>

#include "app/SetupLock.h"

namespace gw {

class SetupLockWindow : public SetupLockWaiter {
 public:
  ~SetupLockWindow() override;

  // Shows the window on the first call, lets its events through on every
  // call, and gives up once Cancel (or the close box, or Escape) was used.
  bool GiveUp(std::uint32_t waitedMs) override;

  wxDialog* Window() const { return window_; }
  wxButton* CancelButton() const { return cancel_; }

 private:
  // The wait happens before the program's first event loop runs: letting
  // the window's events through needs a loop of its own, active for as long
  // as the window is up.
  std::unique_ptr<wxGUIEventLoop> loop_;
  std::unique_ptr<wxEventLoopActivator> activeLoop_;
  wxWeakRef<wxDialog> window_;
  wxButton* cancel_ = nullptr;
  bool cancelled_ = false;
};

}  // namespace gw
