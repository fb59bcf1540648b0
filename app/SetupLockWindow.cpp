/*
 * Shows a small wait window with Cancel on the first GiveUp call and lets events through on every
 * call. Cancel, Escape or the close box set a flag that GiveUp then returns. When no event loop is
 * active yet, a private loop is made active for as long as the object lives.
 */
#include "app/SetupLockWindow.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/Platform.h"
#include "ui/KeyboardAccess.h"

namespace gw {

// The weak reference is empty once the dialog was deleted elsewhere, so the window is destroyed at
// most once; the loop is then deactivated.
SetupLockWindow::~SetupLockWindow() {
  if (window_) window_->Destroy();
  activeLoop_.reset();
}

bool SetupLockWindow::GiveUp(std::uint32_t) {
  if (!window_ && !cancelled_) {
    // A loop that is already running is used as it is; only before the first loop does the object
    // bring its own.
    if (wxEventLoopBase::GetActive() == nullptr) {
      loop_ = std::make_unique<wxGUIEventLoop>();
      activeLoop_ = std::make_unique<wxEventLoopActivator>(loop_.get());
    }
    auto* window = new wxDialog(nullptr, wxID_ANY, "Glintwatch Service Setup", wxDefaultPosition, wxDefaultSize,
                                wxDEFAULT_DIALOG_STYLE);
    auto* text = new wxStaticText(window, wxID_ANY,
                                  "Another Glintwatch setup is running.\n\n"
                                  "This setup waits until it has finished, then goes on by itself.");
    cancel_ = new wxButton(window, wxID_CANCEL, "&Cancel");
    cancel_->SetDefault();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(text, wxSizerFlags().Border(wxALL, window->FromDIP(15)));
    column->Add(cancel_, wxSizerFlags().Center().Border(wxBOTTOM, window->FromDIP(15)));
    window->SetSizerAndFit(column);
    // Cancel, Escape and the close box all end the wait.
    window->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancelled_ = true; }, wxID_CANCEL);
    window->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { cancelled_ = true; });
    EnableKeyboardAccess(window);
    window->Centre();
    window->Show();
    window->Raise();
    cancel_->SetFocus();
    window_ = window;
  }
  // Pumped on every call, the cancelling call included, so clicks, keys and closes reach the
  // handlers before the flag is read.
  Os().ui.Pump();
  return cancelled_;
}

}  // namespace gw
