#pragma once
// The hidden main frame: holds the run's settings and the wizard.
#include <wx/frame.h>
#include <wx/weakref.h>

#include "common/SetupOptions.h"
#include "ui/MainWizard.h"

namespace gw {

class MainFrame : public wxFrame {
 public:
  MainFrame();
  ~MainFrame() override;

  MainWizard* Wizard() const { return wizard_; }
  SetupOptions& Settings() { return options_; }

 private:
  SetupOptions options_;
  // The run's settings are the frame's for as long as it lives.
  SettingsScope settings_{options_};
  // The wizard destroys itself when its run ends; the weak reference is
  // cleared then, so the frame never destroys it a second time.
  wxWeakRef<MainWizard> wizard_;
};

}  // namespace gw
