#include "ui/MainWizard.h"

#include "app/ExitCodes.h"
#include "app/Messages.h"
#include "app/WebAddresses.h"
#include "platform/Platform.h"
#include "support/SystemChecks.h"

namespace gw {

MainWizard::MainWizard(wxWindow* parent)
    : wxWizard(parent, wxID_ANY, "Glintwatch Service Setup", wxNullBitmap, wxDefaultPosition,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {}

void MainWizard::StartWizard() {
  if (!IsUserAdmin()) {
    ShowMessage(std::string("  **ERROR:  Since this program needs to install a system service, it must be run as "
                            "Administrator.  If you need assistance with this, please visit our FAQ page at:  ") +
                kSupportFaqAddress);
    Close(true);
    Os().system.ExitProcess(kExitNoRights);
  }
  auto* page = new wxWizardPageSimple(this);
  RunWizard(page);
}

}  // namespace gw
