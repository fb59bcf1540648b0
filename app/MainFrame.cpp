/*
 * Builds the frame's wizard at construction, hidden and titled as step 1 of 3. The frame destroys
 * the wizard with itself only if the wizard has not already destroyed itself.
 */
#include "app/MainFrame.h"

#include "common/SetupLog.h"
#include "common/Version.h"
#include "ui/MainWizard.h"

namespace gw {

MainFrame::MainFrame() : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxPoint(50, 50), wxSize(330, 400)) {
  wizard_ = new MainWizard(this);
  wizard_->Hide();
  wizard_->SetTitle(Format("Glintwatch Service Setup v%d.%d %s - Step 1 of 3", kVersionMajor, kVersionMinor,
                           kEditionLabel));
}

MainFrame::~MainFrame() {
  if (wizard_) wizard_->Destroy();
}

}  // namespace gw
