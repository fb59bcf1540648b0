// The smallest static wxMSW wizard: one page, nothing else. It is the
// yardstick for gwsvc.exe's start-up time and size (scripts/bench-wine.sh):
// whatever gwsvc.exe takes beyond this is the program's own doing.
#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/wizard.h>

class MiniWizardApp : public wxApp {
 public:
  bool OnInit() override {
    auto* wizard = new wxWizard(nullptr, wxID_ANY, "Minimal Wizard - Step 1 of 1");
    auto* page = new wxWizardPageSimple(wizard);
    new wxStaticText(page, wxID_ANY, "One page, nothing else.");
    wizard->SetPageSize(wxSize(430, 300));
    wizard->RunWizard(page);
    wizard->Destroy();
    return false;  // no main loop: the wizard was the whole run
  }
};

wxIMPLEMENT_APP(MiniWizardApp);
