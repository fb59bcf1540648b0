#include "ui/EULADialog.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "common/ExitCodes.h"
#include "platform/Platform.h"
#include "ui/AgreementText.h"
#include "ui/KeyboardAccess.h"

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
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW) {
  agreementView_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(400, 300)),
                                  wxTE_READONLY | wxTE_MULTILINE | wxTE_RICH);
  agreementView_->AppendText(kAgreementText);
  agreementView_->SetInsertionPoint(0);
  agreementView_->ShowPosition(0);

  // Made in the order they stand, which is the order Tab goes through them.
  disagreeButton_ = new wxButton(this, ID_DISAGREE, "I &Disagree");
  agreeButton_ = new wxButton(this, ID_AGREE, "I &Agree");
  agreeButton_->SetDefault();

  // Laid out in DIPs around sizes taken from the fonts, so nothing is cut
  // at any DPI, and the text grows with the dialog.
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  buttonRow->Add(disagreeButton_, wxSizerFlags().Border(wxRIGHT, FromDIP(20)));
  buttonRow->Add(agreeButton_);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(agreementView_, wxSizerFlags(1).Expand().Border(wxALL, FromDIP(10)));
  column->Add(buttonRow, wxSizerFlags().Center().Border(wxBOTTOM | wxTOP, FromDIP(10)));
  SetSizerAndFit(column);

  EnableKeyboardAccess(this);
  Bind(wxEVT_INIT_DIALOG, &EULADialog::OnShown, this);
}

void EULADialog::OnShown(wxInitDialogEvent& event) {
  event.Skip();
  // In front and with the keyboard as soon as it is up: the text scrolls
  // with the keys, Enter agrees, Tab reaches both buttons.
  CallAfter([this] {
    Raise();
    agreementView_->SetFocus();
  });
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
  EndProcess(kExitDeclinedAgreement);
}

}  // namespace gw
