// The application object: the whole run happens in OnInit, which never
// returns to the toolkit's main loop.
#include <wx/app.h>
#include <wx/icon.h>

#include <optional>
#include <string>
#include <vector>

#include "app/LastResort.h"
#include "app/MainFrame.h"
#include "app/ProgramPlatform.h"
#include "app/SetupLockWindow.h"
#include "app/StartUp.h"
#include "common/CommandLine.h"
#include "common/ExitCodes.h"
#include "common/SetupLog.h"
#include "common/SetupOptions.h"
#include "platform/Platform.h"
#include "ui/MainWizard.h"

#ifndef __WXMSW__
#include "resources/gwlogo.xpm"
#endif

namespace gw {

class GWSvcSetup : public wxApp {
 public:
  bool OnInit() override;

  // Whatever escapes a handler, OnInit or the process ends here instead of
  // in the toolkit's Abort/Retry/Ignore box.
  bool OnExceptionInMainLoop() override { EndOnUnexpectedFailure(CurrentExceptionText()); }
  void OnUnhandledException() override { EndOnUnexpectedFailure(CurrentExceptionText()); }
  // Reached only in toolkit builds that catch crashes (the static Windows
  // build does not).
  void OnFatalException() override { EndOnUnexpectedFailure("a fatal exception"); }

 private:
  SetupLock setupLock_;  // held until the process ends
  // The facilities in use from the start of OnInit until the process ends,
  // also for the last-resort handlers above.
  std::optional<PlatformScope> platform_;
  // From the start of this run's log to the end of the process, whoever
  // ends it: the log's closing line.
  std::optional<ProcessEndNoteScope> endNote_;
};

namespace {

// The arguments as the toolkit read them from the system, before any
// conversion of its own.
std::vector<std::wstring> WideArguments(const wxArrayString& arguments) {
  std::vector<std::wstring> wide;
  for (const wxString& argument : arguments) wide.push_back(argument.ToStdWstring());
  return wide;
}

}  // namespace

bool GWSvcSetup::OnInit() {
  InstallLastResort();
  platform_.emplace(ProgramPlatform());

  // Hidden; it owns the wizard and holds the run's settings.
  MainFrame* frame = new MainFrame();
  MainWizard* wizard = frame->Wizard();
  ReadProgramOptions(WideArguments(argv.GetArguments()), &EndRefusedWithoutDisplay);

  // Help and a faulty command line end before this; every run from here
  // holds the setup lock. A player who waits for it sees why.
  {
    std::optional<SetupLockWindow> waitWindow;
    if (!Options().noDisplay) waitWindow.emplace();
    setupLock_ = BeginSetup(waitWindow ? &*waitWindow : nullptr);
  }
  endNote_.emplace(&NoteRunEnd);

  if (Options().noDisplay) {
    frame->Hide();
    wizard->Hide();
  } else {
    wizard->Show();
  }

  frame->SetIcon(wxICON(IDI_GWLOGO));
  Os().ui.Pump();

  wizard->StartWizard();

  frame->Close(true);
  EndProcess(kExitFinished);
  return false;  // not reached: the run ends the process
}

}  // namespace gw

wxIMPLEMENT_APP(gw::GWSvcSetup);
