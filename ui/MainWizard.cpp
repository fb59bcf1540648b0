#include "ui/MainWizard.h"

#include <wx/bitmap.h>
#include <wx/button.h>

#include "common/ExitCodes.h"
#include "common/Messages.h"
#include "common/SetupOptions.h"
#include "platform/Platform.h"
#include "support/SystemChecks.h"
#include "ui/ChooseActionPage.h"
#include "ui/InstallServicePage.h"
#include "ui/KeyboardAccess.h"
#include "ui/TestServicesPage.h"

// The wizard's bitmap is the 32 x 32 product logo, the image of the frame's icon.
#include "resources/gwlogo.xpm"

namespace gw {

MainWizard::MainWizard(wxWindow* parent)
    : wxWizard(parent, wxID_ANY, "Glintwatch Service Setup", wxBitmap(IDI_GWLOGO_xpm), wxDefaultPosition,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  // Tab goes through the buttons as they stand, left to right; the toolkit
  // makes Back the last of them.
  wxWindow* back = wxWindow::FindWindowById(wxID_BACKWARD, this);
  wxWindow* next = wxWindow::FindWindowById(wxID_FORWARD, this);
  if (back != nullptr && next != nullptr) back->MoveBeforeInTabOrder(next);
  EnableKeyboardAccess(this);
}

void MainWizard::HideWhileRunning() {
  if (IsModal())
    wxDialogBase::Show(false);  // the window only, past the dialog's own Show
  else
    Hide();
}

bool MainWizard::Show(bool show) {
  if (!show || !Options().noDisplay) return wxWizard::Show(show);
  if (IsShown()) return false;
  // What the dialog's own Show does before it maps the window, and the
  // shown flag that lets the modal loop run; the window stays unmapped.
  InitDialog();
  m_isShown = true;
  return true;
}

void MainWizard::EndModal(int returnCode) {
  // On MSW the dialog ends its loop by hiding itself, which it skips when it
  // is hidden already: let it believe it is shown.
  if (IsModal() && !IsShown()) m_isShown = true;
  wxWizard::EndModal(returnCode);
}

void MainWizard::BuildPages() {
  choicePage_ = new ChooseActionPage(this);
  installPage_ = new InstallServicePage(this);
  testPage_ = new TestServicesPage(this);

  const bool skipTests = Options().skipTests;
  choicePage_->SetNext(installPage_);
  installPage_->SetPrev(choicePage_);
  installPage_->SetNext(skipTests ? nullptr : testPage_);
  // Back from the tests leads to the choice, not to another install.
  testPage_->SetPrev(skipTests ? nullptr : choicePage_);
  testPage_->SetNext(nullptr);
  choicePage_->SetRunPages(installPage_, testPage_);
}

void MainWizard::RunUnattendedPath(bool install) {
  choicePage_->ActionChoice()->SetSelection(install ? ChooseActionPage::kInstall : ChooseActionPage::kUninstall);
  if (wxWindow* back = wxWindow::FindWindowById(wxID_BACKWARD, this)) {
    back->Disable();
    back->Hide();
  }
  if (wxWindow* cancel = wxWindow::FindWindowById(wxID_CANCEL, this)) {
    if (Options().noPrompts) cancel->Disable();
  }
  installPage_->SetPrev(nullptr);
  // No tests after an uninstall.
  if (!install) installPage_->SetNext(nullptr);
  RunWizard(installPage_);
}

void MainWizard::StartWizard() {
  if (!IsUserAdmin()) {
    ShowMessage(NotAdministratorMessage());
    Close(true);
    EndProcess(kExitNoRights);
  }

  BuildPages();
  // At least 430 x 300 DIPs, and as large as the largest page asks for in
  // its fonts at the screen's DPI; each page follows the window when it is
  // resized. (The toolkit's page-area sizer would do the same but cannot be
  // taken down safely when the process ends inside the first page change.)
  SetPageSize(FromDIP(wxSize(430, 300)));
  FitToPage(choicePage_);
  FitToPage(testPage_);

  // -i wins over -u.
  if (Options().install || Options().uninstall) {
    RunUnattendedPath(Options().installMode);
    return;
  }
  RunWizard(choicePage_);
  Destroy();
}

}  // namespace gw
