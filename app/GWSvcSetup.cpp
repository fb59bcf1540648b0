// The application object: the whole run happens in OnInit, which never
// returns to the toolkit's main loop.
#include <wx/app.h>
#include <wx/icon.h>

#include "app/CommandLine.h"
#include "app/ExitCodes.h"
#include "app/MainFrame.h"
#include "app/ProgramPlatform.h"
#include "app/SetupLog.h"
#include "app/SetupOptions.h"
#include "app/Version.h"
#include "support/SystemChecks.h"
#include "ui/MainWizard.h"

#ifndef __WXMSW__
#include "resources/gwlogo.xpm"
#endif

namespace gw {

class GWSvcSetup : public wxApp {
 public:
  bool OnInit() override;
};

bool GWSvcSetup::OnInit() {
  InstallPlatform(&ProgramPlatform());

  mainFrame = new MainFrame();
  MainWizard* wizard = mainFrame->Wizard();
  ReadOptions(argc, argv);

  if (Options().noDisplay) {
    mainFrame->Hide();
    wizard->Hide();
  } else {
    wizard->Show();
  }

  // Every run starts a fresh setup log.
  const std::string logPath = SetupLogPath();
  if (!logPath.empty()) Os().files.RemoveFile(logPath);
  AppendLog(nullptr, Format("Starting Glintwatch Service Installer (v%d.%d) (%s)\n", kVersionMajor, kVersionMinor,
                            Os().system.LocalDateTimeText().c_str()));
  AppendLog(nullptr, Format("  %s %s\n", Os().system.OsDescription().c_str(), IsWow64() ? "64-bit" : "32-bit"));
  AppendLog(nullptr, "  Glintwatch DLL Install Files Included");

  mainFrame->SetIcon(wxICON(IDI_GWLOGO));
  Os().ui.Pump();

  wizard->StartWizard();

  mainFrame->Close(true);
  Os().system.ExitProcess(kExitFinished);
  return false;  // not reached: the run ends the process
}

}  // namespace gw

wxIMPLEMENT_APP(gw::GWSvcSetup);
