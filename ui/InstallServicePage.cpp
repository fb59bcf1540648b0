#include "ui/InstallServicePage.h"

#include <wx/sizer.h>

#include "common/Messages.h"
#include "common/SetupOptions.h"
#include "ui/MainWizard.h"
#include "ui/WizardButtons.h"

namespace gw {

wxBEGIN_EVENT_TABLE(InstallServicePage, wxWizardPageSimple)
  EVT_WIZARD_PAGE_CHANGED(wxID_ANY, InstallServicePage::OnRunPageShown)
  EVT_WIZARD_CANCEL(wxID_ANY, InstallServicePage::OnConfirmCancel)
  EVT_IDLE(InstallServicePage::OnIdle)
wxEND_EVENT_TABLE()

bool ConfirmCancel(wxWindow* page) {
  return AskYesNo("Do you really want to cancel?", "Question", static_cast<void*>(page));
}

InstallServicePage::InstallServicePage(wxWizard* wizard) : wxWizardPageSimple(wizard) {
  textView_ = CreateRunView(this);
  view_.SetControl(textView_);
  SetSizer(RunViewSizer(this, textView_));
}

void InstallServicePage::EnableNext(bool enable) { EnableWizardButton(this, wxID_FORWARD, enable); }

void InstallServicePage::EnableBack(bool enable) { EnableWizardButton(this, wxID_BACKWARD, enable); }

void InstallServicePage::PressNext() { gw::PressNext(this); }

void InstallServicePage::SetWizardTitle(const std::string& title) { gw::SetWizardTitle(this, title); }

void InstallServicePage::HideAll() {
  if (wxWindow* owner = WizardOwner(this)) owner->Hide();
  textView_->Hide();
  Hide();
  if (auto* wizard = dynamic_cast<MainWizard*>(GetParent()))
    wizard->HideWhileRunning();
  else
    GetParent()->Hide();
}

void InstallServicePage::ShowAgreement() {
  // The wizard's own: it stands in front of the wizard, not behind it.
  auto* agreement = new EULADialog(GetParent());
  agreement_ = agreement;
  // Returns only when the user agreed; declining ends the process.
  agreement->ShowModal();
  // The keys come back to the page, not to wherever the system puts them.
  if (IsShownOnScreen()) textView_->SetFocus();
}

void InstallServicePage::OnRunPageShown(wxWizardEvent&) {
  flags_.runStarted = false;
  flags_.runFinished = false;
}

void InstallServicePage::OnConfirmCancel(wxWizardEvent& event) {
  if (!ConfirmCancel(this)) event.Veto();
}

void InstallServicePage::OnIdle(wxIdleEvent& event) {
  InstallPageIdle(*this, flags_);
  // An unattended wizard moves on from the next idle round: make sure one
  // comes even when nothing else happens on a hidden screen.
  const SetupOptions& options = Options();
  if (flags_.runFinished && IsCurrentPage(this) && ((options.noPrompts && IsShown()) || options.noDisplay))
    event.RequestMore();
}

}  // namespace gw
