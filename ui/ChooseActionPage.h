#pragma once
// The first page: install / re-install or uninstall, and "&Test Services".
#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/weakref.h>
#include <wx/wizard.h>

#include "platform/Handle.h"
#include "ui/TestServicesDialog.h"

namespace gw {

class ChooseActionPage : public wxWizardPageSimple {
 public:
  enum { ID_TEST_SERVICES = 4 };
  enum Action { kInstall = 0, kUninstall = 1 };

  // May end the process (exit code 3) when the service manager cannot be opened.
  explicit ChooseActionPage(wxWizard* wizard);
  ~ChooseActionPage() override;

  // The pages whose links the choice decides.
  void SetRunPages(wxWizardPageSimple* installPage, wxWizardPageSimple* testPage);

  wxRadioBox* ActionChoice() const { return actionChoice_; }
  wxButton* TestButton() const { return testButton_; }
  TestServicesDialog* TestDialog() const { return testDialog_; }
  bool TestRunning() const { return testRunning_; }

 private:
  void OnActionChosen(wxCommandEvent& event);
  void OnChoicePageChanging(wxWizardEvent& event);
  void OnChoicePageShown(wxWizardEvent& event);
  void OnTestServicesClicked(wxCommandEvent& event);

  // The service manager, or the manager box and the end of the process
  // (exit code 3).
  ServiceHandle OpenManagerOrEnd();

  wxStaticText* introText_ = nullptr;
  wxRadioBox* actionChoice_ = nullptr;
  wxButton* testButton_ = nullptr;
  wxWizardPageSimple* installPage_ = nullptr;
  wxWizardPageSimple* testPage_ = nullptr;
  // Owned; a weak reference because its parent, the wizard, may take it
  // down first.
  wxWeakRef<TestServicesDialog> testDialog_;
  // A test run is under way in testDialog_ (its run uses the dialog, so the
  // dialog must not be replaced until it returns).
  bool testRunning_ = false;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gw
