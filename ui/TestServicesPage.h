#pragma once
// The third page: tests the installed services and shows their log.
#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/wizard.h>

#include "ui/TestServicesDialog.h"

namespace gw {

class TestServicesPage : public wxWizardPageSimple {
 public:
  explicit TestServicesPage(wxWizard* wizard);
  ~TestServicesPage() override;

  wxTextCtrl* TextCtrl() const { return textView_; }
  bool TestsStarted() const { return testsStarted_; }
  bool TestsFinished() const { return testsFinished_; }
  // The hidden dialog that carried the last run.
  TestServicesDialog* TestDialog() const { return testDialog_; }

 private:
  void OnRunPageShown(wxWizardEvent& event);
  void OnConfirmCancel(wxWizardEvent& event);
  void OnTestPageIdle(wxIdleEvent& event);

  wxTextCtrl* textView_ = nullptr;
  bool testsStarted_ = false;
  bool testsFinished_ = false;
  // Owned; a weak reference because its parent, the frame, may take it down first.
  wxWeakRef<TestServicesDialog> testDialog_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gw
