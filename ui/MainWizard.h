#pragma once
// The setup wizard: the choice page, the install page and the test page, and
// the page chain for every path through them.
#include <wx/wizard.h>

namespace gw {

class ChooseActionPage;
class InstallServicePage;
class TestServicesPage;

class MainWizard : public wxWizard {
 public:
  explicit MainWizard(wxWindow* parent);

  // Refuses non-administrators (exit code 6), builds and links the pages and
  // runs the wizard modally: from the install page after -i or -u, otherwise
  // from the choice page. Returns when the wizard has ended.
  void StartWizard();

  // Hides the wizard while it runs (no-display). A plain Hide() of a modal
  // dialog ends its modal loop, but the pages still have their runs to
  // finish and press Next themselves.
  void HideWhileRunning();
  // Ends the wizard also when it was hidden while running.
  void EndModal(int returnCode) override;
  // With no-display the wizard runs its modal loop without ever being put on
  // the screen: a window mapped and then hidden again costs an X server
  // without a window manager a 2 s wait for the hide to be confirmed.
  bool Show(bool show = true) override;

  ChooseActionPage* ChoicePage() const { return choicePage_; }
  InstallServicePage* InstallPage() const { return installPage_; }
  TestServicesPage* TestPage() const { return testPage_; }

 private:
  void BuildPages();
  // Starts on the install page: Back hidden for good, Cancel off when no
  // one is there to answer its question.
  void RunUnattendedPath(bool install);

  ChooseActionPage* choicePage_ = nullptr;
  InstallServicePage* installPage_ = nullptr;
  TestServicesPage* testPage_ = nullptr;
};

}  // namespace gw
