// Entry of the user-interface tests: a toolkit application (wxGTK, needs a
// display) around the test runner, plus the support of UiTestSupport.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/utils.h>

#include "common/CommandLine.h"
#include "common/SetupLog.h"
#include "common/Transcript.h"
#include "common/Version.h"
#include "support/SystemChecks.h"
#include "tests/support/UiTestSupport.h"
#include "ui/RunHooks.h"
#include "ui/WxTextView.h"

namespace {

// Where an expected program end caught by the toolkit goes (see ExitCodeInUi).
int* capturedExit = nullptr;

// A program end or a toolkit assertion inside an event handler fails the
// test there; neither may travel on through the toolkit's C callbacks.
class UiTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  bool OnExceptionInMainLoop() override {
    try {
      throw;
    } catch (const gw::model::ProcessExit& exit) {
      if (capturedExit != nullptr)
        *capturedExit = exit.code;
      else
        ADD_FAILURE() << "the program ended with exit code " << exit.code << " inside an event handler";
    } catch (const std::exception& error) {
      ADD_FAILURE() << "exception inside an event handler: " << error.what();
    } catch (...) {
      ADD_FAILURE() << "unknown exception inside an event handler";
    }
    return true;
  }
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << file.utf8_str() << ":" << line << " " << func.utf8_str() << ": "
                << cond.utf8_str() << " " << msg.utf8_str();
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(UiTestApp);

// The toolkit's libraries keep some memory for good (font configuration, the
// session bus); only leaks of our own are findings.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:g_malloc\n";
}

namespace gw::testing {

void Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) wxYield();
}

bool PumpUntil(const std::function<bool()>& done, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    wxYield();
    wxMilliSleep(1);
  }
  return done();
}

int ExitCodeInUi(const std::function<void()>& body) {
  int code = -1;
  capturedExit = &code;
  try {
    body();
  } catch (const model::ProcessExit& exit) {
    code = exit.code;
  }
  capturedExit = nullptr;
  return code;
}

void Click(wxWindow* button) {
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->IsShown()) << "clicking a hidden button: " << Label(button);
  ASSERT_TRUE(button->IsEnabled()) << "clicking a disabled button: " << Label(button);
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

void Pick(wxRadioBox* box, int item) {
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->IsItemEnabled(item)) << "picking a disabled item " << item;
  box->SetSelection(item);
  wxCommandEvent picked(wxEVT_RADIOBOX, box->GetId());
  picked.SetInt(item);
  picked.SetEventObject(box);
  box->GetEventHandler()->ProcessEvent(picked);
}

std::string Label(wxWindow* window) { return window == nullptr ? "" : std::string(window->GetLabel().utf8_str()); }

void ExpectStepView(wxTextCtrl* view) {
  EXPECT_TRUE(view->HasFlag(wxTE_READONLY));
  EXPECT_TRUE(view->HasFlag(wxTE_MULTILINE));
  EXPECT_TRUE(view->HasFlag(wxTE_RICH));
  // Long lines wrap rather than hide sideways...
  EXPECT_FALSE(view->HasFlag(wxTE_DONTWRAP));
  // ...and a step line (label and result) is never one of them.
  EXPECT_GE(view->GetMinSize().x, view->GetTextExtent(wxString('0', kStepViewColumns)).x);
  EXPECT_GE(view->GetMinSize().y, view->FromDIP(kStepViewHeightDip));
}

void ExpectLaidOut(wxWindow* top) {
  std::vector<wxWindow*> shown;
  for (wxWindow* child : top->GetChildren()) {
    if (!child->IsTopLevel() && child->IsShown()) {
      shown.push_back(child);
    }
  }
  const wxRect area(top->GetClientSize());
  for (wxWindow* child : shown) {
    SCOPED_TRACE(Label(child));
    const wxRect rect = child->GetRect();
    EXPECT_TRUE(area.Contains(rect)) << "outside its parent";
    // Text views and pages scroll or lay out their own content; a button,
    // a radio box or a label is cut when smaller than its best size.
    if (dynamic_cast<wxTextCtrl*>(child) == nullptr && dynamic_cast<wxPanel*>(child) == nullptr) {
      const wxSize best = child->GetBestSize();
      EXPECT_GE(rect.width, best.x);
      EXPECT_GE(rect.height, best.y);
    }
    for (wxWindow* other : shown) {
      if (other != child) {
        EXPECT_FALSE(rect.Intersects(other->GetRect())) << "overlaps " << Label(other);
      }
    }
    ExpectLaidOut(child);
  }
}

std::string Title(wxWindow* window) {
  auto* top = wxDynamicCast(window, wxTopLevelWindow);
  return top == nullptr ? "" : std::string(top->GetTitle().utf8_str());
}

std::string Titled(const std::string& tail) {
  return Format("Glintwatch Service Setup v%d.%d %s", kVersionMajor, kVersionMinor, kEditionLabel) + tail;
}

bool StandInInstallRun(RunHost& host, RunLog& log) {
  Transcript out(host.View());
  out.Restart();
  out.Label("Stand-in step");
  out.Ok();
  Os().ui.Pump();
  if (log.duringInstall) log.duringInstall(host);
  ++log.installRuns;

  host.EnableNext(true);
  host.EnableBack(true);
  return true;
}

void StandInTestRun(TestRunHost& host, RunLog& log) {
  ++log.testRuns;
  Transcript out(host.View());
  out.Label("Stand-in test");
  out.Ok();
  Os().ui.Pump();
  if (log.duringTest) log.duringTest(host);
  out.Label("Stand-in note");
  out.Result(TextStyle::Note, "NO\n");
  host.EnableCopy();
  host.EnableOk();
}

WizardTest::WizardTest() {
  os.ui.onPump = [] { wxYield(); };
  frame = new MainFrame();
  agreement = std::make_unique<AgreementAnswerer>(AgreementAnswer::Agree);
  wxEvtHandler::AddFilter(agreement.get());
}

WizardTest::~WizardTest() {
  wxEvtHandler::RemoveFilter(agreement.get());
  // Deleted here rather than Destroy()ed for a later idle round: the frame's
  // settings scope must end before the test's own, and the next test must
  // not find this frame still among the top-level windows.
  delete frame;
  Pump();
}

RunHooks WizardTest::StandInRuns() {
  RunHooks hooks;
  hooks.installRun = [this](RunHost& host) {
    const bool finished = StandInInstallRun(host, runs);
    if (finished) runs.titles.push_back(Title(Wizard()));
    return finished;
  };
  hooks.serviceTests = [this](TestRunHost& host) {
    runs.titles.push_back(Title(Wizard()));
    StandInTestRun(host, runs);
  };
  return hooks;
}

void WizardTest::UseArgs(std::vector<const char*> args) { ReadArgs(std::move(args)); }

void WizardTest::InstallSuite() { os.services.Add("GlntWchA", kServiceRunning); }

int WizardTest::RunWizard(const std::function<void()>& script) {
  MainWizard* wizard = Wizard();
  // A script the wizard never got to must not run later, outside it.
  auto live = std::make_shared<bool>(true);
  wizard->CallAfter([wizard, script, live] {
    if (!*live) return;
    try {
      if (script) script();
    } catch (const model::ProcessExit& exit) {
      ADD_FAILURE() << "the program ended with exit code " << exit.code << " inside the script";
    }
    // Whatever the script left, the wizard ends here.
    if (wizard->IsModal()) wizard->EndModal(wxID_CANCEL);
  });
  const int code = ExitCodeOf([&] { wizard->StartWizard(); });
  *live = false;
  return code;
}

bool WizardTest::WaitForInstallRun() {
  return PumpUntil([this] { return InstallPage()->Flags().runFinished; });
}

bool WizardTest::WaitForTestRun() {
  return PumpUntil([this] { return TestPage()->TestsFinished(); });
}

}  // namespace gw::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A hang fails the run instead of blocking it.
  alarm(600);
  wxApp::SetInstance(new UiTestApp());
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  wxSetAssertHandler(FailOnAssert);
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
