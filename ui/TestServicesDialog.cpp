#include "ui/TestServicesDialog.h"

#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "ui/KeyboardAccess.h"
#include "ui/RunHooks.h"
#include "ui/RunUnderWay.h"

namespace gw {

wxBEGIN_EVENT_TABLE(TestServicesDialog, wxDialog)
  EVT_BUTTON(TestServicesDialog::ID_COPY, TestServicesDialog::OnCopy)
  EVT_CLOSE(TestServicesDialog::OnCloseBox)
wxEND_EVENT_TABLE()

TestServicesDialog::TestServicesDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Glintwatch Services Test"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW) {
  ownView_ = CreateRunView(this);
  view_.SetControl(ownView_);

  copyButton_ = new wxButton(this, ID_COPY, "Copy");
  copyButton_->Disable();
  okButton_ = new wxButton(this, wxID_OK, "OK");
  okButton_->Disable();
  okButton_->SetDefault();

  // Laid out in DIPs around sizes taken from the fonts, so nothing is cut
  // at any DPI, and the view grows with the dialog.
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  buttonRow->Add(copyButton_, wxSizerFlags().Border(wxRIGHT, FromDIP(20)));
  buttonRow->Add(okButton_);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(ownView_, wxSizerFlags(1).Expand().Border(wxALL, FromDIP(10)));
  column->Add(buttonRow, wxSizerFlags().Center().Border(wxBOTTOM | wxTOP, FromDIP(10)));
  SetSizerAndFit(column);

  EnableKeyboardAccess(this);
}

void TestServicesDialog::RunServiceTests() {
  const RunUnderWay running;
  running_ = true;
  Runs().serviceTests(*this);
  running_ = false;
}

void TestServicesDialog::CopyAllText() {
  wxTextCtrl* view = view_.Control();
  if (view == nullptr) return;
  view->SetSelection(-1, -1);
  view->Copy();
  view->SetSelection(0, 0);
  view->SetInsertionPointEnd();
}

void TestServicesDialog::OnCopy(wxCommandEvent&) { CopyAllText(); }

void TestServicesDialog::OnCloseBox(wxCloseEvent& event) {
  // The run writes into this dialog until it returns; only the run itself
  // (a forced close) may close it meanwhile.
  if (running_ && event.CanVeto()) {
    event.Veto();
    return;
  }
  event.Skip();
}

}  // namespace gw
