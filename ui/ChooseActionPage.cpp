#include "ui/ChooseActionPage.h"

#include <wx/sizer.h>

#include "common/ExitCodes.h"
#include "common/Messages.h"
#include "common/SetupOptions.h"
#include "platform/Platform.h"
#include "support/ServiceControl.h"
#include "support/Suite.h"
#include "ui/RunUnderWay.h"
#include "ui/WizardButtons.h"
#include "ui/WizardTitles.h"

namespace gw {

namespace {

// Keeps a window and everything in it from taking input while it lives.
class WindowOff {
 public:
  explicit WindowOff(wxWindow* window) : window_(window) { window_->Disable(); }
  ~WindowOff() {
    if (window_) window_->Enable();
  }
  WindowOff(const WindowOff&) = delete;
  WindowOff& operator=(const WindowOff&) = delete;

 private:
  wxWeakRef<wxWindow> window_;
};

}  // namespace

wxBEGIN_EVENT_TABLE(ChooseActionPage, wxWizardPageSimple)
  EVT_RADIOBOX(wxID_ANY, ChooseActionPage::OnActionChosen)
  EVT_WIZARD_PAGE_CHANGING(wxID_ANY, ChooseActionPage::OnChoicePageChanging)
  EVT_WIZARD_PAGE_CHANGED(wxID_ANY, ChooseActionPage::OnChoicePageShown)
  EVT_BUTTON(ChooseActionPage::ID_TEST_SERVICES, ChooseActionPage::OnTestServicesClicked)
wxEND_EVENT_TABLE()

ChooseActionPage::ChooseActionPage(wxWizard* wizard) : wxWizardPageSimple(wizard) {
  const wxString actions[] = {"Install/Re-Install Glintwatch Service", "Un-Install/Remove Glintwatch Service"};
  actionChoice_ = new wxRadioBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 2, actions, 1,
                                 wxRA_SPECIFY_COLS);
  actionChoice_->SetSelection(kInstall);

  ServiceHandle manager = OpenManagerOrEnd();

  testButton_ = new wxButton(this, ID_TEST_SERVICES, "&Test Services");

  ServiceHandle service = OpenSuiteService(manager, kServiceA);
  if (!service) {
    actionChoice_->Enable(kUninstall, false);
    testButton_->Disable();
  }
  service.Close();
  manager.Close();

  introText_ = new wxStaticText(this, wxID_ANY,
                                "\n\nThis program will help you install or un-install the Glintwatch Anti-cheat "
                                "service.\n\nPlease make your selection and then click \"Next\" to continue.\n");

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // Borders in DIPs; the widgets take the size of their texts at any DPI.
  sizer->Add(introText_, 0, wxALL, FromDIP(5));
  sizer->Add(actionChoice_, 0, wxALL, FromDIP(25));
  sizer->Add(testButton_, 0, wxALIGN_CENTER);
  SetSizer(sizer);
  sizer->Fit(this);
}

ChooseActionPage::~ChooseActionPage() {
  if (testDialog_) testDialog_->Destroy();
}

void ChooseActionPage::SetRunPages(wxWizardPageSimple* installPage, wxWizardPageSimple* testPage) {
  installPage_ = installPage;
  testPage_ = testPage;
}

ServiceHandle ChooseActionPage::OpenManagerOrEnd() {
  ServiceHandle manager = OpenServiceManager();
  if (!manager) {
    ShowMessage(kManagerErrorBox);
    Close(true);
    EndProcess(kExitNoServiceManager);
  }
  return manager;
}

void ChooseActionPage::OnActionChosen(wxCommandEvent&) {
  const std::string title = actionChoice_->GetSelection() == kInstall ? InstallPickedTitle() : UninstallChoiceTitle();
  SetWizardTitle(this, title);
}

void ChooseActionPage::OnChoicePageShown(wxWizardEvent&) {
  SetWizardTitle(this, actionChoice_->GetSelection() == kInstall ? InstallChoiceTitle() : UninstallChoiceTitle());

  ServiceHandle manager = OpenManagerOrEnd();
  ServiceHandle service = OpenSuiteService(manager, kServiceA);
  const bool installed = static_cast<bool>(service);
  actionChoice_->Enable(kUninstall, installed);
  // The button stays off while a run still uses the dialog it would replace.
  testButton_->Enable(installed && !testRunning_);

  // The choice starts at install on every visit; the title above stays
  // until the user picks again.
  actionChoice_->SetSelection(kInstall);

  service.Close();
  manager.Close();
}

void ChooseActionPage::OnChoicePageChanging(wxWizardEvent& event) {
  if (actionChoice_->GetSelection() == kUninstall) {
    Options().installMode = false;
    if (installPage_ != nullptr) installPage_->SetNext(nullptr);
  } else {
    Options().installMode = true;
    if (installPage_ != nullptr) installPage_->SetNext(Options().skipTests ? nullptr : testPage_);
  }

  if (!Options().installMode && !Options().uninstall) {
    if (!AskYesNo("Are you sure you want to un-install the Glintwatch Service?", "Un-Install Glintwatch Service"))
      event.Veto();
  }
}

void ChooseActionPage::OnTestServicesClicked(wxCommandEvent&) {
  if (testRunning_ || AnyRunUnderWay()) return;
  if (testDialog_) testDialog_->Destroy();

  // The wizard's own: it stands in front of the wizard and has the focus.
  wxWindow* wizard = GetParent();
  auto* dialog = new TestServicesDialog(wizard);
  testDialog_ = dialog;
  dialog->Show();
  dialog->Raise();
  dialog->OwnTextView()->SetFocus();

  testRunning_ = true;
  testButton_->Disable();
  {
    // Nothing in the wizard may start another run (or end the wizard)
    // while this one lets events through.
    const WindowOff wizardOff(wizard);
    dialog->RunServiceTests();
  }
  testRunning_ = false;
  testButton_->Enable();
  // Still up unless the run closed it: OK is one key away.
  if (testDialog_ && testDialog_->IsShown() && testDialog_->OkButton()->IsEnabled())
    testDialog_->OkButton()->SetFocus();
}

}  // namespace gw
