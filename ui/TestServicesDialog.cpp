#include "ui/TestServicesDialog.h"

#include <wx/frame.h>
#include <wx/intl.h>

#include "ui/RunHooks.h"

namespace gw {

wxBEGIN_EVENT_TABLE(TestServicesDialog, wxDialog)
  EVT_BUTTON(TestServicesDialog::ID_COPY, TestServicesDialog::OnCopy)
wxEND_EVENT_TABLE()

TestServicesDialog::TestServicesDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Glintwatch Services Test"), wxDefaultPosition, wxSize(440, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW) {
  ownView_ = CreateRunView(this, wxPoint(10, 10), wxSize(400, 290));
  view_.SetControl(ownView_);

  copyButton_ = new wxButton(this, ID_COPY, "Copy", wxPoint(130, 350));
  copyButton_->Disable();
  okButton_ = new wxButton(this, wxID_OK, "OK", wxPoint(230, 350));
  okButton_->Disable();

  buttonRow_ = std::make_unique<wxBoxSizer>(wxHORIZONTAL);
  buttonRow_->Add(copyButton_, 0, wxALIGN_CENTER);
  buttonRow_->Add(okButton_, 0, wxALIGN_CENTER);
}

void TestServicesDialog::RunServiceTests() { Runs().serviceTests(*this); }

void TestServicesDialog::CopyAllText() {
  wxTextCtrl* view = view_.Control();
  if (view == nullptr) return;
  view->SetSelection(-1, -1);
  view->Copy();
  view->SetSelection(0, 0);
  view->SetInsertionPointEnd();
}

void TestServicesDialog::OnCopy(wxCommandEvent&) { CopyAllText(); }

}  // namespace gw
