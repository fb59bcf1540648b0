#pragma once
// The second page: carries out the install or the uninstall and shows its log.
#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/wizard.h>

#include "ui/EULADialog.h"
#include "ui/InstallPageRun.h"
#include "ui/WxTextView.h"

namespace gw {

class InstallServicePage : public wxWizardPageSimple, public InstallPageHost {
 public:
  explicit InstallServicePage(wxWizard* wizard);

  wxTextCtrl* TextCtrl() const { return textView_; }
  RunPageFlags& Flags() { return flags_; }
  // The agreement the run showed, while it exists.
  EULADialog* Agreement() const { return agreement_; }

  // InstallPageHost
  TextView& View() override { return view_; }
  bool PageShown() override { return IsShown(); }
  void EnableNext(bool enable) override;
  void EnableBack(bool enable) override;
  void PressNext() override;
  void SetWizardTitle(const std::string& title) override;
  void HideAll() override;
  void ShowAgreement() override;
  void ForceClose() override { Close(true); }

 private:
  void OnRunPageShown(wxWizardEvent& event);
  void OnConfirmCancel(wxWizardEvent& event);
  void OnIdle(wxIdleEvent& event);

  wxTextCtrl* textView_ = nullptr;
  WxTextView view_;
  RunPageFlags flags_;
  // The agreement destroys itself when the user agrees.
  wxWeakRef<EULADialog> agreement_;

  wxDECLARE_EVENT_TABLE();
};

// "Do you really want to cancel?" for a run page; false vetoes the cancel.
bool ConfirmCancel(wxWindow* page);

}  // namespace gw
