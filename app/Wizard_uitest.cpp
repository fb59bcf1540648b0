// The wizard's pages, page chain, titles and buttons, driven as a user (or
// an unattended command line) would, with stand-in runs on the pages.
#include <wx/radiobox.h>
#include <wx/stattext.h>

#include "common/SetupLog.h"
#include "common/WebAddresses.h"
#include "support/Suite.h"
#include "tests/support/UiTestSupport.h"
#include "ui/KeyboardAccess.h"
#include "ui/WxTextView.h"

namespace gw::testing {
namespace {

// ---------------------------------------------------------------------------
// Every path of the wizard, page by page

struct PathCase {
  // Doubles as the test's name: PrintTo and the instantiation's name lambda both print only this
  // field, so it must be unique and a valid test-name suffix.
  const char* name;
  std::vector<const char*> args;
  // When true, the test calls InstallSuite first, which registers the running service the choice
  // page checks for, so the uninstall item and the test button are on.
  bool suiteInstalled;
  // The switch paths (-i, -u) pass -1; WalkToTheEnd only picks on the choice page, which those
  // paths never show.
  int pick;  // the choice made on the choice page (interactive paths)
  // "page label back": the forward label and the Back button (on, off,
  // hidden) once the page's run has ended.
  std::vector<std::string> visits;
  // The wizard's title at the end of each install run and at the start of
  // each test run.
  std::vector<std::string> runTitles;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const PathCase& path, std::ostream* out) { *out << path.name; }

// Each instance gets a fresh wizard from WizardTest's constructor, and `visits` starts empty, so
// cases do not see each other's records.
class PathTest : public WizardTest, public ::testing::WithParamInterface<PathCase> {
 protected:
  // Anything other than the three known pages records "?", so an unexpected page shows up as a
  // mismatch in the visits comparison rather than being skipped.
  std::string PageName(wxWizardPage* page) {
    if (page == ChoicePage()) return "choice";
    if (page == InstallPage()) return "install";
    if (page == TestPage()) return "test";
    return "?";
  }
  // Hidden is checked first: for the switch paths the button is hidden, and its enabled state
  // would otherwise be recorded and compared for nothing.
  std::string BackState() {
    wxButton* back = Button(wxID_BACKWARD);
    if (!back->IsShown()) return "hidden";
    return back->IsEnabled() ? "on" : "off";
  }
  // Goes through the wizard clicking Next on every page once its run has
  // ended, until it closes.
  void WalkToTheEnd(int pick) {
    // Five steps bound the walk: the longest path in the table shows three pages, so a wizard that
    // never closes stops the loop and fails the check after it instead of hanging.
    for (int step = 0; step < 5 && Wizard()->IsModal(); ++step) {
      wxWizardPage* page = CurrentPage();
      // Waits before recording, so the forward label and Back state are those left once the run
      // ended (for example "&Finish" on the last page) and not the ones shown while it ran.
      if (page == InstallPage()) {
        ASSERT_TRUE(WaitForInstallRun());
      }
      if (page == TestPage()) {
        ASSERT_TRUE(WaitForTestRun());
      }
      // Builds entries such as "install &Next > on": page name, forward label with its mnemonic,
      // then Back as on, off or hidden.
      visits.push_back(PageName(page) + " " + Label(Button(wxID_FORWARD)) + " " + BackState());
      // The pick comes after recording, so the entry for the choice page shows its buttons as
      // first shown, with install selected.
      if (page == ChoicePage()) Pick(ChoicePage()->ActionChoice(), pick);
      Click(Button(wxID_FORWARD));
    }
    EXPECT_FALSE(Wizard()->IsModal()) << "the wizard did not end";
  }
  std::vector<std::string> visits;
};

TEST_P(PathTest, ReachesItsLastPageWithFinish) {
  const PathCase& path = GetParam();
  if (path.suiteInstalled) InstallSuite();
  UseArgs(path.args);

  // -1 is the code expected when the wizard closes without the program ending; any exit code would
  // mean a path ended the program instead of finishing.
  EXPECT_EQ(-1, RunWizard([&] { WalkToTheEnd(path.pick); }));

  EXPECT_EQ(path.visits, visits);
  std::vector<std::string> titles;
  // The table holds only title tails; Titled prefixes the product name and version, so the cases
  // do not change when the version does.
  for (const std::string& tail : path.runTitles) titles.push_back(Titled(tail));
  // runs.titles is filled by the StandInRuns hooks: an install run appends the title after it
  // finishes, a test run appends it before it starts.
  EXPECT_EQ(titles, runs.titles);
}

// With both switches the install wins: BothSwitchesInstall expects the same pages and titles as
// InstallSwitch, even though the suite is installed.
INSTANTIATE_TEST_SUITE_P(
    EveryPath, PathTest,
    ::testing::Values(
        PathCase{"InteractiveInstall", {}, false, ChooseActionPage::kInstall,
                 {"choice &Next > off", "install &Next > on", "test &Finish on"},
                 {" - Step 2 of 3 - Installing", " - Step 3 of 3 - Installing"}},
        PathCase{"InteractiveReinstall", {}, true, ChooseActionPage::kInstall,
                 {"choice &Next > off", "install &Next > on", "test &Finish on"},
                 {" - Step 2 of 3 - Installing", " - Step 3 of 3 - Installing"}},
        PathCase{"InteractiveInstallSkipTests", {"--skip-tests"}, false, ChooseActionPage::kInstall,
                 {"choice &Next > off", "install &Finish on"},
                 {" - Step 2 of 3 - Installing"}},
        PathCase{"InteractiveUninstall", {}, true, ChooseActionPage::kUninstall,
                 {"choice &Next > off", "install &Finish on"},
                 {" - Step 2 of 2 - Un-installing"}},
        PathCase{"InstallSwitch", {"-i"}, false, -1,
                 {"install &Next > hidden", "test &Finish hidden"},
                 {" - Step 1 of 2 - Installing", " - Step 2 of 2 - Installing"}},
        PathCase{"InstallSwitchSkipTests", {"-i", "--skip-tests"}, false, -1,
                 {"install &Finish hidden"},
                 {" - Step 1 of 2 - Installing"}},
        PathCase{"UninstallSwitch", {"-u"}, true, -1,
                 {"install &Finish hidden"},
                 {" - Step 1 of 1 - Un-installing"}},
        PathCase{"BothSwitchesInstall", {"-i", "-u"}, true, -1,
                 {"install &Next > hidden", "test &Finish hidden"},
                 {" - Step 1 of 2 - Installing", " - Step 2 of 2 - Installing"}}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The choice page

using ChoicePageTest = WizardTest;

// The step count follows the selection: three steps for install (choice, install, tests), two for
// uninstall.
TEST_F(ChoicePageTest, TitleFollowsEverySelection) {
  InstallSuite();
  RunWizard([&] {
    // Install is selected at the start, so the title first counts three steps.
    EXPECT_EQ(Titled(" - Step 1 of 3"), Title(Wizard()));
    Pick(ChoicePage()->ActionChoice(), ChooseActionPage::kUninstall);
    EXPECT_EQ(Titled(" - Step 1 of 2"), Title(Wizard()));
    // Picking install drops the blank before the dash.
    Pick(ChoicePage()->ActionChoice(), ChooseActionPage::kInstall);
    EXPECT_EQ(Titled("- Step 1 of 3"), Title(Wizard()));
  });
}

// No InstallSuite here, so no service is registered and everything that needs an installed suite
// stays off.
TEST_F(ChoicePageTest, WithoutTheSuiteOnlyInstallCanBeChosen) {
  RunWizard([&] {
    wxRadioBox* choice = ChoicePage()->ActionChoice();
    EXPECT_TRUE(choice->IsItemEnabled(ChooseActionPage::kInstall));
    EXPECT_FALSE(choice->IsItemEnabled(ChooseActionPage::kUninstall));
    EXPECT_FALSE(ChoicePage()->TestButton()->IsEnabled());
    EXPECT_FALSE(Button(wxID_BACKWARD)->IsEnabled());
    EXPECT_TRUE(Button(wxID_CANCEL)->IsEnabled());
  });
}

// Checks the choice page's widgets, their order from top to bottom and the minimum page size with
// the suite installed.
TEST_F(ChoicePageTest, WidgetsAndLayout) {
  InstallSuite();
  RunWizard([&] {
    ChooseActionPage* page = ChoicePage();
    wxRadioBox* choice = page->ActionChoice();
    ASSERT_EQ(2u, choice->GetCount());
    EXPECT_EQ("Install/Re-Install Glintwatch Service", std::string(choice->GetString(0).utf8_str()));
    EXPECT_EQ("Un-Install/Remove Glintwatch Service", std::string(choice->GetString(1).utf8_str()));
    EXPECT_EQ(1, choice->GetColumnCount());
    EXPECT_EQ(0, choice->GetSelection());
    EXPECT_EQ(4, page->TestButton()->GetId());
    EXPECT_EQ("&Test Services", Label(page->TestButton()));
    EXPECT_TRUE(page->TestButton()->IsEnabled());
    // Top to bottom: intro text, choice, button.
    EXPECT_LT(0, choice->GetPosition().y);
    EXPECT_LT(choice->GetPosition().y + choice->GetSize().y, page->TestButton()->GetPosition().y);
    // The page area must be at least 430 by 300 so that the intro text, the choice and the button
    // fit.
    const wxSize area = Wizard()->GetPageSize();
    EXPECT_GE(area.x, 430);
    EXPECT_GE(area.y, 300);
    EXPECT_EQ(wxSize(32, 32), Wizard()->GetBitmap().GetSize());
  });
}

// Answers are consumed in order by the questions asked: the first No keeps the choice page, the
// second Yes lets the uninstall start.
TEST_F(ChoicePageTest, UninstallQuestionNoKeepsTheChoiceYesMovesOn) {
  InstallSuite();
  os.ui.answers = {kAnswerNo, kAnswerYes};
  RunWizard([&] {
    Pick(ChoicePage()->ActionChoice(), ChooseActionPage::kUninstall);
    Click(Button(wxID_FORWARD));
    EXPECT_EQ(ChoicePage(), CurrentPage());
    ASSERT_EQ(1u, os.ui.boxes.size());
    EXPECT_EQ("Are you sure you want to un-install the Glintwatch Service?", os.ui.boxes[0].text);
    EXPECT_EQ("Un-Install Glintwatch Service", os.ui.boxes[0].caption);
    EXPECT_EQ(kBoxYesNo | kBoxIconQuestion, os.ui.boxes[0].style);
    // The question has no parent window, unlike the cancel question on the run pages, which is
    // parented to the page.
    EXPECT_EQ(nullptr, os.ui.boxes[0].parent);

    Click(Button(wxID_FORWARD));
    ASSERT_EQ(InstallPage(), CurrentPage());
    ASSERT_TRUE(WaitForInstallRun());
    EXPECT_EQ(Titled(" - Step 2 of 2 - Un-installing"), Title(Wizard()));
    EXPECT_EQ("&Finish", Label(Button(wxID_FORWARD)));
    EXPECT_FALSE(Options().installMode);
  });
  // Checked after the wizard ends: the uninstall run itself asked nothing more than the two
  // questions.
  EXPECT_EQ(2u, os.ui.boxes.size());
}

// Back from the test page skips the install page and returns to the choice, since going back to a
// finished install would only run it again.
TEST_F(ChoicePageTest, BackFromTheTestsLandsOnTheChoiceWithInstallSelected) {
  InstallSuite();
  RunWizard([&] {
    Click(Button(wxID_FORWARD));
    ASSERT_TRUE(WaitForInstallRun());
    Click(Button(wxID_FORWARD));
    ASSERT_EQ(TestPage(), CurrentPage());
    ASSERT_TRUE(WaitForTestRun());

    Click(Button(wxID_BACKWARD));
    ASSERT_EQ(ChoicePage(), CurrentPage());
    EXPECT_EQ(ChooseActionPage::kInstall, ChoicePage()->ActionChoice()->GetSelection());
    EXPECT_EQ(Titled(" - Step 1 of 3"), Title(Wizard()));

    // Next runs the install again.
    Click(Button(wxID_FORWARD));
    ASSERT_TRUE(WaitForInstallRun());
    // Counts both runs: the first before going back, the second started by Next from the choice
    // page.
    EXPECT_EQ(2, runs.installRuns);
  });
}

TEST_F(ChoicePageTest, ShowingThePageAgainResetsTheChoiceButKeepsItsTitle) {
  InstallSuite();
  RunWizard([&] {
    Click(Button(wxID_FORWARD));
    ASSERT_TRUE(WaitForInstallRun());
    // Back to the choice, pick uninstall, then come back to it once more
    // through the install page.
    Click(Button(wxID_BACKWARD));
    Pick(ChoicePage()->ActionChoice(), ChooseActionPage::kUninstall);
    // Sends the page-changed event straight to the page, as the wizard would when showing it
    // again, without a real page change that would start other runs.
    wxWizardEvent shown(wxEVT_WIZARD_PAGE_CHANGED, Wizard()->GetId(), true, ChoicePage());
    ChoicePage()->GetEventHandler()->ProcessEvent(shown);
    // The title still counts two steps from the uninstall pick, while the selection has been reset
    // to install.
    EXPECT_EQ(Titled(" - Step 1 of 2"), Title(Wizard()));
    EXPECT_EQ(ChooseActionPage::kInstall, ChoicePage()->ActionChoice()->GetSelection());
  });
}

TEST_F(ChoicePageTest, ServiceRemovedMeanwhileDisablesUninstallWhenShownAgain) {
  InstallSuite();
  RunWizard([&] {
    EXPECT_TRUE(ChoicePage()->ActionChoice()->IsItemEnabled(ChooseActionPage::kUninstall));
    Click(Button(wxID_FORWARD));
    ASSERT_TRUE(WaitForInstallRun());
    os.services.services.clear();
    Click(Button(wxID_BACKWARD));
    EXPECT_FALSE(ChoicePage()->ActionChoice()->IsItemEnabled(ChooseActionPage::kUninstall));
    EXPECT_FALSE(ChoicePage()->TestButton()->IsEnabled());
  });
}

// Cancel on the choice page asks no question, unlike cancel on a run page (see CancelTest).
TEST_F(ChoicePageTest, CancelClosesAtOnceWithoutAQuestion) {
  RunWizard([&] {
    Click(Button(wxID_CANCEL));
    EXPECT_FALSE(Wizard()->IsModal());
  });
  EXPECT_TRUE(os.ui.boxes.empty());
}

// ---------------------------------------------------------------------------
// "&Test Services"

using TestButtonTest = WizardTest;

TEST_F(TestButtonTest, RunsInAShownDialogAndASecondPressReplacesIt) {
  InstallSuite();
  RunWizard([&] {
    ChooseActionPage* page = ChoicePage();
    // Runs inside the test run while the dialog is open, which is the only moment the button's
    // disabled state can be observed.
    runs.duringTest = [&](TestRunHost&) {
      EXPECT_TRUE(page->TestRunning());
      EXPECT_FALSE(page->TestButton()->IsEnabled());
      // Showing the page again while the run goes on must not turn it back on.
      wxWizardEvent shown(wxEVT_WIZARD_PAGE_CHANGED, Wizard()->GetId(), true, page);
      page->GetEventHandler()->ProcessEvent(shown);
      EXPECT_FALSE(page->TestButton()->IsEnabled());
    };
    Click(page->TestButton());
    // A weak reference becomes null when the dialog is deleted, which is how the second press is
    // shown to replace the first dialog.
    wxWeakRef<TestServicesDialog> first(page->TestDialog());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsShown());
    EXPECT_TRUE(first->CopyButton()->IsEnabled());
    EXPECT_TRUE(first->OkButton()->IsEnabled());
    EXPECT_NE(wxNOT_FOUND, first->OwnTextView()->GetValue().Find("Stand-in test"));
    EXPECT_EQ(Wizard(), first->GetParent());
    EXPECT_TRUE(page->TestButton()->IsEnabled());
    EXPECT_EQ(ChoicePage(), CurrentPage());

    // Cleared so the second run skips the checks made during the first one.
    runs.duringTest = nullptr;
    Click(page->TestButton());
    EXPECT_FALSE(first) << "the first dialog was not deleted";
    ASSERT_NE(nullptr, page->TestDialog());
    EXPECT_TRUE(page->TestDialog()->IsShown());
    EXPECT_EQ(2, runs.testRuns);
    EXPECT_EQ(ChoicePage(), CurrentPage());
  });
}

// One run at a time: while the dialog's test lets events through, the
// wizard takes no input, and a page change made anyway starts its run only
// once the test is over.
TEST_F(TestButtonTest, TheDialogStandsInFrontAndTheWizardStartsNothingMeanwhile) {
  InstallSuite();
  RunWizard([&] {
    ChooseActionPage* page = ChoicePage();
    bool duringTest = false;
    runs.duringTest = [&](TestRunHost&) {
      duringTest = true;
      TestServicesDialog* dialog = page->TestDialog();
      ASSERT_NE(nullptr, dialog);
      EXPECT_EQ(Wizard(), dialog->GetParent());
      EXPECT_TRUE(dialog->IsShown());
      // Forward and Cancel must both be off, so the wizard cannot be moved on or closed while the
      // dialog's run lets events through.
      for (int id : {wxID_FORWARD, wxID_CANCEL}) EXPECT_FALSE(Button(id)->IsEnabled()) << id;
      EXPECT_FALSE(page->ActionChoice()->IsEnabled());
      // No wizard button may answer Alt+N either, or the keyboard would get around the disabled
      // Next.
      EXPECT_EQ(nullptr, MnemonicButton(Wizard(), 'N'));
      // The dialog stays up while its run writes into it.
      dialog->Close();
      EXPECT_TRUE(dialog->IsShown());

      // Forces a page change anyway; the install run it would start must wait until the test is
      // over.
      ASSERT_TRUE(Wizard()->ShowPage(InstallPage()));
      // Twenty event rounds give a wrongly started run the chance to show itself in the counts
      // below.
      Pump(20);
      EXPECT_EQ(0, runs.installRuns);
      EXPECT_FALSE(InstallPage()->Flags().runStarted);
    };
    Click(page->TestButton());
    EXPECT_TRUE(duringTest);
    EXPECT_TRUE(Wizard()->IsEnabled());
    // After the test the wizard is enabled again and the deferred install run starts and finishes.
    ASSERT_TRUE(WaitForInstallRun());
    EXPECT_EQ(1, runs.installRuns);
  });
  EXPECT_EQ(1, runs.testRuns);
}

// ---------------------------------------------------------------------------
// The run pages

class RunPageTest : public WizardTest {
 protected:
  // Interactive install up to the page whose run has just ended.
  void GoTo(wxWizardPage* target) {
    // Starts from the choice page with install selected, as it is when the wizard opens.
    Click(Button(wxID_FORWARD));
    ASSERT_TRUE(WaitForInstallRun());
    if (target == TestPage()) {
      Click(Button(wxID_FORWARD));
      ASSERT_TRUE(WaitForTestRun());
    }
    ASSERT_EQ(target, CurrentPage());
  }
};

// The parameter picks the page: false is the install page, true the test page.
class CancelTest : public RunPageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CancelTest, AsksFirstAndNoKeepsThePage) {
  // The first Cancel is answered No and must leave the wizard on the same page; the second is
  // answered Yes and closes it.
  os.ui.answers = {kAnswerNo, kAnswerYes};
  RunWizard([&] {
    wxWizardPage* target = GetParam() ? static_cast<wxWizardPage*>(TestPage()) : InstallPage();
    GoTo(target);
    Click(Button(wxID_CANCEL));
    EXPECT_TRUE(Wizard()->IsModal());
    EXPECT_EQ(target, CurrentPage());
    Click(Button(wxID_CANCEL));
    EXPECT_FALSE(Wizard()->IsModal());
    ASSERT_EQ(2u, os.ui.boxes.size());
    EXPECT_EQ("Do you really want to cancel?", os.ui.boxes[0].text);
    EXPECT_EQ("Question", os.ui.boxes[0].caption);
    EXPECT_EQ(kBoxYesNo | kBoxIconQuestion, os.ui.boxes[0].style);
    EXPECT_EQ(static_cast<void*>(static_cast<wxWindow*>(target)), os.ui.boxes[0].parent);
  });
}

INSTANTIATE_TEST_SUITE_P(RunPages, CancelTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "TestPage" : "InstallPage");
                         });

TEST_F(RunPageTest, NextAndBackStayOffWhileARunIsUnderWay) {
  // These hooks run during each run, when the page has not yet turned its buttons back on.
  runs.duringInstall = [&](RunHost&) {
    EXPECT_FALSE(Button(wxID_FORWARD)->IsEnabled());
    EXPECT_FALSE(Button(wxID_BACKWARD)->IsEnabled());
  };
  runs.duringTest = [&](TestRunHost&) {
    EXPECT_FALSE(Button(wxID_FORWARD)->IsEnabled());
    EXPECT_FALSE(Button(wxID_BACKWARD)->IsEnabled());
  };
  RunWizard([&] {
    GoTo(TestPage());
    // Both come back on only once the test run has ended.
    EXPECT_TRUE(Button(wxID_FORWARD)->IsEnabled());
    EXPECT_TRUE(Button(wxID_BACKWARD)->IsEnabled());
  });
  EXPECT_EQ(1, runs.installRuns);
  EXPECT_EQ(1, runs.testRuns);
}

TEST_F(RunPageTest, ViewsAreReadOnlyUnwrappedRichTextAtTheirPlace) {
  RunWizard([&] {
    GoTo(TestPage());
    for (wxTextCtrl* view : {InstallPage()->TextCtrl(), TestPage()->TextCtrl()}) {
      // ExpectStepView checks the read-only, multi-line rich text flags, that long lines wrap, and
      // a minimum size of kStepViewColumns digits by kStepViewHeightDip.
      ExpectStepView(view);
      // Both run views use a 10 point font.
      EXPECT_EQ(10, view->GetFont().GetPointSize());
    }
  });
}

TEST_F(RunPageTest, TheTestPageRunsThroughAHiddenDialogIntoItsOwnView) {
  RunWizard([&] {
    GoTo(TestPage());
    TestServicesDialog* dialog = TestPage()->TestDialog();
    ASSERT_NE(nullptr, dialog);
    // On the test page the dialog is never shown: it only drives the run, parented to the frame
    // rather than the wizard.
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(frame, dialog->GetParent());
    // Its output goes into the page's view, so the dialog's own view stays empty.
    EXPECT_EQ(TestPage()->TextCtrl(), dialog->CurrentView());
    EXPECT_NE(wxNOT_FOUND, TestPage()->TextCtrl()->GetValue().Find("Stand-in test"));
    EXPECT_TRUE(dialog->OwnTextView()->GetValue().empty());
  });
}

TEST_F(RunPageTest, EveryVisitRunsThePageAgain) {
  RunWizard([&] {
    GoTo(TestPage());
    // Back from the test page lands on the choice page, so the next Next starts the install run
    // again.
    Click(Button(wxID_BACKWARD));
    Click(Button(wxID_FORWARD));
    ASSERT_TRUE(WaitForInstallRun());
    Click(Button(wxID_FORWARD));
    ASSERT_TRUE(WaitForTestRun());
  });
  EXPECT_EQ(2, runs.installRuns);
  EXPECT_EQ(2, runs.testRuns);
}

TEST_F(RunPageTest, TheRunShowsTheAgreementAndAgreeingLetsItGoOn) {
  RunWizard([&] {
    Click(Button(wxID_FORWARD));
    ASSERT_TRUE(WaitForInstallRun());
    // The agreement filter installed by WizardTest answers Agree and counts each agreement it
    // sees.
    EXPECT_EQ(1, agreement->shown);
    // It destroyed itself.
    Pump(2);
    EXPECT_EQ(nullptr, InstallPage()->Agreement());
  });
  EXPECT_EQ(1, runs.installRuns);
}

// ---------------------------------------------------------------------------
// Unattended runs: no click at all

struct UnattendedCase {
  const char* name;
  std::vector<const char*> args;
  bool suiteInstalled;
  int installRuns;
  int testRuns;
  // True for --no-display: the wizard must never be put on the screen, yet it still runs modally.
  bool wizardHidden;
};

void PrintTo(const UnattendedCase& run, std::ostream* out) { *out << run.name; }

class UnattendedTest : public WizardTest, public ::testing::WithParamInterface<UnattendedCase> {};

TEST_P(UnattendedTest, FinishesByItselfWithCancelDisabled) {
  const UnattendedCase& run = GetParam();
  if (run.suiteInstalled) InstallSuite();
  UseArgs(run.args);

  int pagesSeen = 0;
  // Each hook counts a page run, so the sum can be checked against the expected number of runs.
  runs.duringInstall = [&](RunHost&) {
    ++pagesSeen;
    EXPECT_FALSE(Button(wxID_CANCEL)->IsEnabled());
    EXPECT_FALSE(Button(wxID_BACKWARD)->IsShown());
    EXPECT_EQ(run.wizardHidden, !Wizard()->IsShown());
    // Hidden or not, the wizard still runs.
    EXPECT_TRUE(Wizard()->IsModal());
  };
  runs.duringTest = [&](TestRunHost&) {
    ++pagesSeen;
    EXPECT_FALSE(Button(wxID_CANCEL)->IsEnabled());
    EXPECT_EQ(run.wizardHidden, !Wizard()->IsShown());
    EXPECT_TRUE(Wizard()->IsModal());
  };
  // Without display the wizard is never put on the screen at all, not even
  // for the moment before the run hides it.
  int putOnScreen = 0;
  // Counts every time the wizard is shown; Skip passes the event on so the toolkit still handles
  // it.
  Wizard()->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
    if (event.IsShown()) ++putOnScreen;
    event.Skip();
  });
  // The script only pumps events until the wizard closes; any click it waited for would make
  // PumpUntil give up.
  EXPECT_EQ(-1, RunWizard([&] {
    EXPECT_TRUE(PumpUntil([&] { return !Wizard()->IsModal(); })) << "the wizard waited for a click";
  }));
  EXPECT_EQ(run.wizardHidden, putOnScreen == 0) << putOnScreen;
  EXPECT_EQ(run.installRuns, runs.installRuns);
  EXPECT_EQ(run.testRuns, runs.testRuns);
  // Each expected run passed exactly one hook, so no run page was started twice or skipped.
  EXPECT_EQ(run.installRuns + run.testRuns, pagesSeen);
  // Unattended runs ask no question and show no message box.
  EXPECT_TRUE(os.ui.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    NoPrompts, UnattendedTest,
    ::testing::Values(UnattendedCase{"Install", {"-i", "--no-prompts", "--i-accept-the-gw-eula"}, false, 1, 1, false},
                      UnattendedCase{"InstallShowsAgreement", {"-i", "--no-prompts"}, false, 1, 1, false},
                      UnattendedCase{"InstallSkipTests", {"-i", "--no-prompts", "--skip-tests"}, false, 1, 0, false},
                      UnattendedCase{"Uninstall", {"-u", "--no-prompts"}, true, 1, 0, false},
                      // Hidden from the start of the run, yet the tests still run.
                      UnattendedCase{"InstallNoDisplay", {"-i", "--no-display"}, false, 1, 1, true},
                      UnattendedCase{"UninstallNoDisplay", {"-u", "--no-display"}, true, 1, 0, true}),
    [](const ::testing::TestParamInfo<UnattendedCase>& info) { return std::string(info.param.name); });

TEST_F(WizardTest, InstallSwitchWithoutNoPromptsKeepsCancel) {
  // Without --no-prompts the install page keeps Cancel on and waits for the user instead of moving
  // on.
  UseCommandLine({"-i"});
  RunWizard([&] {
    ASSERT_TRUE(WaitForInstallRun());
    EXPECT_TRUE(Button(wxID_CANCEL)->IsEnabled());
    EXPECT_FALSE(Button(wxID_BACKWARD)->IsShown());
    // It waits for the user.
    Pump(20);
    EXPECT_EQ(InstallPage(), CurrentPage());
  });
}

// The wizard destroys itself when its run ends; an idle round deletes it. The
// frame, deleted later by the fixture, must not destroy it a second time.
TEST_F(WizardTest, FrameOutlivesTheWizardItsRunDeleted) {
  // No script: the wizard runs until its run ends it.
  RunWizard();
  // One idle round deletes the wizard that destroyed itself, after which Wizard() returns null;
  // the fixture's destructor then deletes the frame.
  wxTheApp->ProcessIdle();
  EXPECT_EQ(nullptr, Wizard());
}

// ---------------------------------------------------------------------------
// Ends of the program at start

TEST_F(WizardTest, NonAdministratorIsRefusedWithExitCode6) {
  // Only this is changed, so the administrator check ends the program with code 6 before any page
  // is shown.
  os.system.administrator = false;
  EXPECT_EQ(6, RunWizard());
  ASSERT_EQ(1u, os.ui.boxes.size());
  // The message ends with the support FAQ address from WebAddresses.h.
  EXPECT_EQ(std::string("  **ERROR:  Since this program needs to install a system service, it must be run as "
                        "Administrator.  If you need assistance with this, please visit our FAQ page at:  ") +
                kSupportFaqAddress,
            os.ui.boxes[0].text);
  EXPECT_EQ("Message", os.ui.boxes[0].caption);
}

struct ManagerCase {
  const char* name;
  int failingOpen;  // which OpenSCManagerA fails (0: building the page)
  std::vector<const char*> args;
  bool boxShown;
};

void PrintTo(const ManagerCase& test, std::ostream* out) { *out << test.name; }

class ManagerTest : public WizardTest, public ::testing::WithParamInterface<ManagerCase> {};

TEST_P(ManagerTest, NoServiceManagerEndsWithExitCode3) {
  const ManagerCase& test = GetParam();
  UseArgs(test.args);
  // Makes the OpenSCManagerA call selected by failingOpen fail, either while the choice page is
  // built or later when it is shown.
  os.core.FailCall("OpenSCManagerA", 5, 1, test.failingOpen);
  EXPECT_EQ(3, RunWizard());
  // With --no-display the same failure ends the program with no message box.
  if (test.boxShown) {
    ASSERT_EQ(1u, os.ui.boxes.size());
    EXPECT_EQ("  **ERROR:  Cannot open a handle to the service control manager.  Please make sure you are the "
              "administrator for this computer.",
              os.ui.boxes[0].text);
    EXPECT_EQ("Message", os.ui.boxes[0].caption);
  } else {
    EXPECT_TRUE(os.ui.boxes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Opens, ManagerTest,
    ::testing::Values(ManagerCase{"BuildingTheChoicePage", 0, {}, true},
                      ManagerCase{"ShowingTheChoicePage", 1, {}, true},
                      ManagerCase{"BuildingWithNoDisplay", 0, {"-i", "--no-display"}, false}),
    [](const ::testing::TestParamInfo<ManagerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gw::testing
