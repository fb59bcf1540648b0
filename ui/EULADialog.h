#pragma once
// The licence agreement an install run shows before its first step.
// Agreeing destroys the dialog; declining ends the process.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

namespace gw {

class EULADialog : public wxDialog {
 public:
  enum { ID_AGREE = 2, ID_DISAGREE = 3 };

  explicit EULADialog(wxWindow* parent);

  wxTextCtrl* AgreementView() const { return agreementView_; }
  wxButton* AgreeButton() const { return agreeButton_; }
  wxButton* DisagreeButton() const { return disagreeButton_; }

  // Returns only when the user agreed (declining ends the process); the
  // dialog has then destroyed itself.
  int ShowModal() override;

 private:
  void OnAgree(wxCommandEvent& event);
  void OnDisagree(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnCloseBox(wxCloseEvent& event);
  void OnShown(wxInitDialogEvent& event);
  // Ends the process (exit code 1).
  void Decline();

  wxTextCtrl* agreementView_ = nullptr;
  wxButton* agreeButton_ = nullptr;
  wxButton* disagreeButton_ = nullptr;
  bool declining_ = false;
  bool agreed_ = false;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gw
