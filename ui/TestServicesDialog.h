#pragma once
// Host of the service test run: a text view the run writes into and the
// "Copy" and "OK" buttons it enables at its normal end. Shown by the choice
// page's "&Test Services" in front of the wizard; used hidden by the test
// page, pointed at the page's own view.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "diagnostics/TestRunHost.h"
#include "ui/WxTextView.h"

namespace gw {

class TestServicesDialog : public wxDialog, public TestRunHost {
 public:
  enum { ID_COPY = 5 };

  explicit TestServicesDialog(wxWindow* parent);

  // Makes the run write into `view` (which stays its owner's).
  void SetTextView(wxTextCtrl* view) { view_.SetControl(view); }
  wxTextCtrl* CurrentView() const { return view_.Control(); }
  wxTextCtrl* OwnTextView() const { return ownView_; }
  wxButton* CopyButton() const { return copyButton_; }
  wxButton* OkButton() const { return okButton_; }
  bool Running() const { return running_; }

  // The service test run, writing into the current text view.
  void RunServiceTests();

  // Puts the whole log on the clipboard and leaves no selection behind.
  void CopyAllText();

  // TestRunHost
  TextView& View() override { return view_; }
  void EnableCopy() override { copyButton_->Enable(); }
  void EnableOk() override { okButton_->Enable(); }
  void ForceClose() override { Close(true); }

 private:
  void OnCopy(wxCommandEvent& event);
  void OnCloseBox(wxCloseEvent& event);

  wxTextCtrl* ownView_ = nullptr;
  WxTextView view_;
  wxButton* copyButton_ = nullptr;
  wxButton* okButton_ = nullptr;
  bool running_ = false;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gw
