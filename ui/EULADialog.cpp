#include "ui/EULADialog.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/intl.h>

#include "common/ExitCodes.h"
#include "platform/Platform.h"
#include "ui/AgreementText.h"

namespace gw {

wxBEGIN_EVENT_TABLE(EULADialog, wxDialog)
  EVT_BUTTON(EULADialog::ID_AGREE, EULADialog::OnAgree)
  EVT_BUTTON(EULADialog::ID_DISAGREE, EULADialog::OnDisagree)
  EVT_BUTTON(wxID_CANCEL, EULADialog::OnDisagree)
  EVT_CHAR_HOOK(EULADialog::OnCharHook)
  EVT_CLOSE(EULADialog::OnCloseBox)
wxEND_EVENT_TABLE()

EULADialog::EULADialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Glintwatch End User License Agreement"), wxDefaultPosition,
               wxSize(440, 420), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW) {
  agreementView_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxPoint(10, 10), wxSize(400, 300),
                                  wxTE_READONLY | wxTE_MULTILINE | wxTE_RICH);
  agreementView_->AppendText(kAgreementText);
  agreementView_->SetInsertionPoint(0);
  agreementView_->ShowPosition(0);

  auto* agree = new wxButton(this, ID_AGREE, "I &Agree", wxPoint(210, 350));
  auto* disagree = new wxButton(this, ID_DISAGREE, "I &Disagree", wxPoint(110, 350));

  buttonRow_ = std::make_unique<wxBoxSizer>(wxHORIZONTAL);
  buttonRow_->Add(disagree, 0, wxALIGN_CENTER);
  buttonRow_->Add(agree, 0, wxALIGN_CENTER);
}

int EULADialog::ShowModal() {
  const int result = wxDialog::ShowModal();
  // Destroyed only once its modal loop has returned: an idle round inside the
  // loop could otherwise delete it under the loop's feet.
  if (agreed_) Destroy();
  return result;
}

void EULADialog::OnAgree(wxCommandEvent&) {
  agreed_ = true;
  // Ending the modal loop explicitly: with the wizard hidden (no-display)
  // this is the only visible window, and Destroy() alone would not hide it.
  if (IsModal())
    EndModal(wxID_OK);
  else
    Destroy();
}

void EULADialog::OnDisagree(wxCommandEvent&) { Decline(); }

void EULADialog::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) Decline();
  event.Skip();
}

void EULADialog::OnCloseBox(wxCloseEvent& event) {
  // Our own forced close while declining: let the dialog end as usual.
  if (declining_) {
    event.Skip();
    return;
  }
  Decline();
}

void EULADialog::Decline() {
  declining_ = true;
  Close(true);
  Os().system.ExitProcess(kExitDeclinedAgreement);
}

}  // namespace gw
