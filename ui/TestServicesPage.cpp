/*
 * Runs the service tests from idle events, not from the page change: once the page is shown and no
 * other run is under way, a fresh hidden TestServicesDialog writes into the page's view while Next
 * and Back are off. Each page change clears both flags, so every arrival runs the tests again;
 * without prompts, a later idle round presses Next.
 */
#include "ui/TestServicesPage.h"

#include <wx/sizer.h>

#include "common/SetupOptions.h"
#include "ui/InstallServicePage.h"
#include "ui/RunUnderWay.h"
#include "ui/WizardButtons.h"
#include "ui/WizardTitles.h"
#include "ui/WxTextView.h"

namespace gw {

wxBEGIN_EVENT_TABLE(TestServicesPage, wxWizardPageSimple)
  EVT_WIZARD_PAGE_CHANGED(wxID_ANY, TestServicesPage::OnRunPageShown)
  EVT_WIZARD_CANCEL(wxID_ANY, TestServicesPage::OnConfirmCancel)
  EVT_IDLE(TestServicesPage::OnTestPageIdle)
wxEND_EVENT_TABLE()

TestServicesPage::TestServicesPage(wxWizard* wizard) : wxWizardPageSimple(wizard) {
  textView_ = CreateRunView(this);
  SetSizer(RunViewSizer(this, textView_));
}

TestServicesPage::~TestServicesPage() {
  if (testDialog_) testDialog_->Destroy();
}

void TestServicesPage::OnRunPageShown(wxWizardEvent&) {
  testsStarted_ = false;
  testsFinished_ = false;
}

void TestServicesPage::OnConfirmCancel(wxWizardEvent& event) {
  if (!ConfirmCancel(this)) event.Veto();
}

void TestServicesPage::OnTestPageIdle(wxIdleEvent& event) {
  const bool shown = IsShown();
  // Checked before the started flag, so a finished unattended run presses Next on each idle round
  // while shown; PressNext does nothing once another page is current.
  if (Options().noPrompts && shown && testsFinished_) {
    PressNext(this);
    return;
  }
  if (!shown || testsStarted_) return;
  // Another run still lets events through: this one starts once it is over.
  if (AnyRunUnderWay()) return;
  testsStarted_ = true;
  testsFinished_ = false;

  SetWizardTitle(this, TestPageTitle(Options().install, Options().installMode));

  // A fresh hidden host per run, writing into this page.
  if (testDialog_) testDialog_->Destroy();
  auto* dialog = new TestServicesDialog(WizardOwner(this));
  testDialog_ = dialog;
  dialog->SetTextView(textView_);

  EnableWizardButton(this, wxID_FORWARD, false);
  EnableWizardButton(this, wxID_BACKWARD, false);
  // Returns only at the run's end, letting pending events through while it waits.
  dialog->RunServiceTests();
  EnableWizardButton(this, wxID_FORWARD, true);
  EnableWizardButton(this, wxID_BACKWARD, true);

  testsFinished_ = true;
  // An unattended wizard finishes from the next idle round.
  if (Options().noPrompts && IsCurrentPage(this)) event.RequestMore();
}

}  // namespace gw
