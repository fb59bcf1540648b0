#pragma once
// The run's settings. The one MainFrame holds them; everything else reaches
// them through Options().
#include <string>

namespace gw {

struct SetupOptions {
  bool noPrompts = false;
  bool noDisplay = false;
  bool noErrorsA = false;
  bool installDlls = false;
  bool installNoOverwrite = false;
  bool skipTests = false;
  std::string dllPath;
  std::string uninstallerPath;
};

SetupOptions& Options();
// Points Options() at the frame's record (or a test's).
void SetOptionsHolder(SetupOptions* options);

// True for install / re-install, false for uninstall.
extern bool installMode;

}  // namespace gw
