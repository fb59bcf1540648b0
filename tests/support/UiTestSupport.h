#pragma once
// Support for the user-interface tests (wxGTK under Xvfb): a fixture with the
// frame and wizard on the in-memory model, stand-in runs, and a driver that
// works the modal wizard from inside its own loop, as a user would.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

#include "app/MainFrame.h"
#include "tests/support/ModelTest.h"
#include "tests/support/ScriptedAgreement.h"
#include "ui/ChooseActionPage.h"
#include "ui/InstallServicePage.h"
#include "ui/MainWizard.h"
#include "ui/RunHooks.h"
#include "ui/TestServicesPage.h"

namespace gw::testing {

// Lets pending events and one idle round through.
void Pump(int rounds = 1);
// Pumps until `done` holds; false after `rounds` rounds without it.
bool PumpUntil(const std::function<bool()>& done, int rounds = 3000);

// A click as the user makes it: refused (test failure) on a disabled or
// hidden button, since no user could make it.
void Click(wxWindow* button);
// The user picks an item of the radio box.
void Pick(wxRadioBox* box, int item);
// The label of a window, without the toolkit's mnemonic changes.
std::string Label(wxWindow* window);
std::string Title(wxWindow* window);
// The kind of a view that shows a run's steps: read-only, rich, several
// lines, wide enough for a step line in its font, longer lines wrapping.
void ExpectStepView(wxTextCtrl* view);

// Every shown window inside `top` lies within its parent's client area, at
// least at its best size (no label cut), and overlaps none of its siblings.
void ExpectLaidOut(wxWindow* top);

// What the stand-in runs did.
struct RunLog {
  int installRuns = 0;
  int testRuns = 0;
  // Titles the wizard had when each run ended (install) or started (test).
  std::vector<std::string> titles;
  // Called in the middle of a test run, while it lets events through.
  std::function<void(TestRunHost&)> duringTest;
  // Called in the middle of an install run.
  std::function<void(RunHost&)> duringInstall;
};

// A stand-in for the install or uninstall run inside the page's real side
// of it: writes a line and enables both buttons, as a finished run does.
bool StandInInstallRun(RunHost& host, RunLog& log);
// A stand-in test run: writes a few coloured lines and enables both buttons.
void StandInTestRun(TestRunHost& host, RunLog& log);

class WizardTest : public ModelTest {
 protected:
  WizardTest();
  ~WizardTest() override;

  // The command line after the program's name.
  void UseArgs(std::vector<const char*> args);
  // Starts with the suite registered (GlntWchA running).
  void InstallSuite();
  // Runs StartWizard with `script` going once the modal loop is up. Whatever
  // the script leaves, the wizard is ended afterwards, so a failing test
  // cannot hang. Returns the exit code if the program ended, else -1.
  int RunWizard(const std::function<void()>& script = {});

  // The program's hidden frame, as the application object builds it.
  MainFrame* frame = nullptr;

  MainWizard* Wizard() const { return frame->Wizard(); }
  ChooseActionPage* ChoicePage() const { return Wizard()->ChoicePage(); }
  InstallServicePage* InstallPage() const { return Wizard()->InstallPage(); }
  TestServicesPage* TestPage() const { return Wizard()->TestPage(); }
  wxButton* Button(int id) const { return wxDynamicCast(wxWindow::FindWindowById(id, Wizard()), wxButton); }
  wxWizardPage* CurrentPage() const { return Wizard()->GetCurrentPage(); }

  // Waits until the run of the current run page has ended.
  bool WaitForInstallRun();
  bool WaitForTestRun();

  RunLog runs;
  std::unique_ptr<AgreementAnswerer> agreement;

 private:
  // The stand-in runs, recording into `runs`; in use for the whole test.
  RunHooks StandInRuns();
  RunsScope standInRuns_{StandInRuns()};
};

// Runs `body` and returns the exit code the program ended with inside it
// (also when the end was caught by the toolkit's event dispatch), or -1.
int ExitCodeInUi(const std::function<void()>& body);

// Title formats with the version and edition filled in.
std::string Titled(const std::string& tail);

}  // namespace gw::testing
