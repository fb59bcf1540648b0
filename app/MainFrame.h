#pragma once
// The hidden main frame: holds the run's settings and the wizard.
#include <wx/frame.h>

#include "app/SetupOptions.h"

namespace gw {

class MainWizard;

class MainFrame : public wxFrame {
 public:
  MainFrame();
  ~MainFrame() override;

  MainWizard* Wizard() const { return wizard_; }
  SetupOptions& Settings() { return options_; }

 private:
  SetupOptions options_;
  MainWizard* wizard_ = nullptr;
};

// The one frame, set right after it is built.
extern MainFrame* mainFrame;

}  // namespace gw
