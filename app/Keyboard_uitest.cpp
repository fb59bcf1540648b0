// The keyboard alone: the tab order of every window, the underlined letters
// and Enter wherever the focus is, and the focus each window takes when it
// appears.
#include <wx/radiobox.h>
#include <wx/weakref.h>

#include "tests/support/UiTestSupport.h"
#include "ui/KeyboardAccess.h"

namespace gw::testing {
namespace {

// A key as the system hands it to the program: first (as a key) to the
// window that has the focus, on its way up to the window it sits in; then
// Alt and a letter come to the focused window as a character too (where
// the dialog manager does not take it; here, always: a key must never
// press twice).
void PressKey(wxWindow* focus, int key, int modifiers = wxMOD_NONE) {
  ASSERT_NE(nullptr, focus);
  for (wxEventType type : {wxEVT_CHAR_HOOK, wxEVT_CHAR}) {
    if (type == wxEVT_CHAR && (modifiers & wxMOD_ALT) == 0) break;
    wxKeyEvent event(type);
    event.m_keyCode = key;
    event.m_altDown = (modifiers & wxMOD_ALT) != 0;
    event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    event.SetEventObject(focus);
    focus->GetEventHandler()->ProcessEvent(event);
  }
  // The press comes once the key's own event is done.
  Pump(3);
}

// What Tab goes through in `window`, in order: its shown controls that can
// take the focus (a page or panel stands for its own controls).
std::vector<std::string> TabOrder(wxWindow* window) {
  std::vector<std::string> order;
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel() || !child->IsShown()) continue;
    if (dynamic_cast<wxWizardPage*>(child) != nullptr) {
      order.push_back("page");
    } else if (dynamic_cast<wxTextCtrl*>(child) != nullptr) {
      order.push_back("text");
    } else if (child->AcceptsFocus()) {
      order.push_back(Label(child));
    }
  }
  return order;
}

// ---------------------------------------------------------------------------
// Tab order

using TabOrderTest = WizardTest;

TEST_F(TabOrderTest, ButtonsInTheOrderTheyStandThenThePage) {
  InstallSuite();
  RunWizard([&] {
    const std::vector<std::string> wizardOrder{"< &Back", "&Next >", "&Cancel", "page"};
    EXPECT_EQ(wizardOrder, TabOrder(Wizard()));
    // The choice page: the choice, then its button.
    const std::vector<std::string> choiceOrder{"", "&Test Services"};
    EXPECT_EQ(choiceOrder, TabOrder(ChoicePage()));

    Click(Button(wxID_FORWARD));
    ASSERT_TRUE(WaitForInstallRun());
    EXPECT_EQ(wizardOrder, TabOrder(Wizard()));
    EXPECT_EQ(std::vector<std::string>{"text"}, TabOrder(InstallPage()));
  });
}

TEST_F(TabOrderTest, DialogsTextThenTheirButtonsLeftToRight) {
  auto* agreement = new EULADialog(Wizard());
  EXPECT_EQ((std::vector<std::string>{"text", "I &Disagree", "I &Agree"}), TabOrder(agreement));
  agreement->Destroy();

  auto* test = new TestServicesDialog(Wizard());
  test->Show();
  test->RunServiceTests();
  EXPECT_EQ((std::vector<std::string>{"text", "Copy", "OK"}), TabOrder(test));
  test->Destroy();
}

// ---------------------------------------------------------------------------
// Underlined letters and Enter in the wizard, wherever the focus is

enum class Where { ChoiceAfterArrows, ChoicePage, InstallPage, TestPage, InstallRunning };

struct KeyCase {
  const char* name;
  Where where;
  int key;
  int modifiers;
  // Where the wizard is afterwards: "choice", "install", "test", "ended";
  // "dialog" when the test dialog ran.
  std::string outcome;
};

void PrintTo(const KeyCase& test, std::ostream* out) { *out << test.name; }

class WizardKeyTest : public WizardTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  // Goes to the place of the case; returns the window that has the focus
  // there (the one the key reaches first).
  wxWindow* GoTo(Where where) {
    switch (where) {
      case Where::ChoicePage: return ChoicePage()->ActionChoice();
      case Where::ChoiceAfterArrows:
        Pick(ChoicePage()->ActionChoice(), ChooseActionPage::kUninstall);
        return ChoicePage()->ActionChoice();
      case Where::InstallPage:
      case Where::TestPage:
      case Where::InstallRunning:
        Click(Button(wxID_FORWARD));
        if (where == Where::InstallRunning) return nullptr;  // the key comes from inside the run
        EXPECT_TRUE(WaitForInstallRun());
        if (where == Where::InstallPage) return InstallPage()->TextCtrl();
        Click(Button(wxID_FORWARD));
        EXPECT_TRUE(WaitForTestRun());
        return TestPage()->TextCtrl();
    }
    return nullptr;
  }
  std::string Outcome() {
    if (!Wizard()->IsModal()) return "ended";
    if (runs.testRuns > 0 && CurrentPage() == ChoicePage()) return runs.testRuns == 1 ? "dialog" : "dialog twice";
    if (CurrentPage() == ChoicePage()) return "choice";
    if (CurrentPage() == InstallPage()) return "install";
    return CurrentPage() == TestPage() ? "test" : "?";
  }
};

TEST_P(WizardKeyTest, ReachesItsButtonFromTheFocus) {
  const KeyCase& test = GetParam();
  InstallSuite();
  std::string outcome;
  if (test.where == Where::InstallRunning) {
    runs.duringInstall = [&](RunHost&) { PressKey(InstallPage()->TextCtrl(), test.key, test.modifiers); };
  }
  RunWizard([&] {
    wxWindow* focus = GoTo(test.where);
    if (focus != nullptr) {
      // As after a message box, which leaves the focus where it was before.
      focus->SetFocus();
      PressKey(focus, test.key, test.modifiers);
    }
    if (test.where == Where::InstallRunning) {
      ASSERT_TRUE(WaitForInstallRun());
    }
    outcome = Outcome();
  });
  EXPECT_EQ(test.outcome, outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WizardKeyTest,
    ::testing::Values(
        // The uninstall question (answered Yes) comes in between.
        KeyCase{"AltNAfterArrowingToUninstall", Where::ChoiceAfterArrows, 'N', wxMOD_ALT, "install"},
        KeyCase{"EnterOnTheChoice", Where::ChoicePage, WXK_RETURN, wxMOD_NONE, "install"},
        KeyCase{"AltTOpensTheTestDialog", Where::ChoicePage, 'T', wxMOD_ALT, "dialog"},
        KeyCase{"LowerCaseLetterToo", Where::ChoicePage, 'n', wxMOD_ALT, "install"},
        KeyCase{"LetterWithoutAltIsNoPress", Where::ChoicePage, 'N', wxMOD_NONE, "choice"},
        KeyCase{"EnterFromTheTranscript", Where::InstallPage, WXK_RETURN, wxMOD_NONE, "test"},
        KeyCase{"NumpadEnterFromTheTranscript", Where::InstallPage, WXK_NUMPAD_ENTER, wxMOD_NONE, "test"},
        KeyCase{"AltNFromTheTranscript", Where::InstallPage, 'N', wxMOD_ALT, "test"},
        KeyCase{"AltBFromTheTranscript", Where::InstallPage, 'B', wxMOD_ALT, "choice"},
        KeyCase{"AltFFromTheTestTranscript", Where::TestPage, 'F', wxMOD_ALT, "ended"},
        KeyCase{"EnterFromTheTestTranscriptFinishes", Where::TestPage, WXK_RETURN, wxMOD_NONE, "ended"},
        // A button that is off cannot be reached by its letter or by Enter.
        KeyCase{"AltNWhileTheRunHoldsNext", Where::InstallRunning, 'N', wxMOD_ALT, "install"},
        KeyCase{"EnterWhileTheRunHoldsNext", Where::InstallRunning, WXK_RETURN, wxMOD_NONE, "install"},
        // A letter no button underlines does nothing.
        KeyCase{"AltXIsNoButton", Where::InstallPage, 'X', wxMOD_ALT, "install"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The agreement by keys

struct AgreementKeyCase {
  const char* name;
  int key;
  int modifiers;
  int exitCode;  // -1: agreed, the dialog is gone
};

void PrintTo(const AgreementKeyCase& test, std::ostream* out) { *out << test.name; }

class AgreementKeyTest : public WizardTest, public ::testing::WithParamInterface<AgreementKeyCase> {};

TEST_P(AgreementKeyTest, FromTheTextItsButtonsAnswer) {
  const AgreementKeyCase& test = GetParam();
  auto* dialog = new EULADialog(Wizard());
  wxWeakRef<EULADialog> alive(dialog);
  dialog->Show();
  const int code = ExitCodeInUi([&] { PressKey(dialog->AgreementView(), test.key, test.modifiers); });
  EXPECT_EQ(test.exitCode, code);
  if (test.exitCode == -1) {
    EXPECT_FALSE(alive) << "agreeing destroys the dialog";
  }
  if (alive) alive->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Keys, AgreementKeyTest,
                         ::testing::Values(AgreementKeyCase{"AltAAgrees", 'A', wxMOD_ALT, -1},
                                           AgreementKeyCase{"EnterAgrees", WXK_RETURN, wxMOD_NONE, -1},
                                           AgreementKeyCase{"AltDDeclines", 'D', wxMOD_ALT, 1},
                                           AgreementKeyCase{"EscapeDeclines", WXK_ESCAPE, wxMOD_NONE, 1}),
                         [](const ::testing::TestParamInfo<AgreementKeyCase>& info) {
                           return std::string(info.param.name);
                         });

// Enter in the test dialog presses OK only once the run has turned it on.
TEST_F(WizardTest, EnterInTheTestDialogPressesOkOnceTheRunIsDone) {
  auto* dialog = new TestServicesDialog(Wizard());
  dialog->Show();
  runs.duringTest = [&](TestRunHost&) {
    PressKey(dialog->OwnTextView(), WXK_RETURN);
    EXPECT_TRUE(dialog->IsShown());
  };
  dialog->RunServiceTests();
  PressKey(dialog->OwnTextView(), WXK_RETURN);
  EXPECT_FALSE(dialog->IsShown());
  dialog->Destroy();
}

// ---------------------------------------------------------------------------
// The focus each window takes when it appears

bool HasFocusIn(wxWindow* window) {
  for (wxWindow* focus = wxWindow::FindFocus(); focus != nullptr; focus = focus->GetParent()) {
    if (focus == window) return true;
    if (focus->IsTopLevel()) break;
  }
  return false;
}

using FocusTest = WizardTest;

TEST_F(FocusTest, EveryPageTakesItAndNextOnceItsRunIsDone) {
  bool duringInstall = false;
  bool duringTest = false;
  // While a run holds Next, the focus is in the page, never on a button
  // that is off (which would take no key at all).
  runs.duringInstall = [&](RunHost&) { duringInstall = HasFocusIn(InstallPage()); };
  runs.duringTest = [&](TestRunHost&) { duringTest = HasFocusIn(TestPage()); };
  RunWizard([&] {
    EXPECT_TRUE(HasFocusIn(ChoicePage()));
    Button(wxID_FORWARD)->SetFocus();
    Click(Button(wxID_FORWARD));
    ASSERT_TRUE(WaitForInstallRun());
    EXPECT_EQ(Button(wxID_FORWARD), wxWindow::FindFocus());
    Click(Button(wxID_FORWARD));
    ASSERT_TRUE(WaitForTestRun());
    EXPECT_EQ(Button(wxID_FORWARD), wxWindow::FindFocus());
  });
  EXPECT_TRUE(duringInstall);
  EXPECT_TRUE(duringTest);
}

TEST_F(FocusTest, TheTestDialogHasItWhileItRunsAndOkAfterwards) {
  InstallSuite();
  RunWizard([&] {
    bool duringTest = false;
    runs.duringTest = [&](TestRunHost&) { duringTest = HasFocusIn(ChoicePage()->TestDialog()); };
    ChoicePage()->TestButton()->SetFocus();
    Click(ChoicePage()->TestButton());
    EXPECT_TRUE(duringTest);
    EXPECT_EQ(ChoicePage()->TestDialog()->OkButton(), wxWindow::FindFocus());
  });
}

// Looks at the focus once the agreement's modal loop has run its own queued
// calls, then agrees.
class AgreementFocusProbe : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != wxEVT_INIT_DIALOG) return Event_Skip;
    auto* dialog = dynamic_cast<EULADialog*>(event.GetEventObject());
    if (dialog == nullptr) return Event_Skip;
    wxWeakRef<EULADialog> target(dialog);
    dialog->CallAfter([this, target] {
      if (!target) return;
      target->CallAfter([this, target] {
        if (!target) return;
        focusInText = wxWindow::FindFocus() == target->AgreementView();
        AnswerAgreement(*target.get(), AgreementAnswer::Agree);
      });
    });
    return Event_Skip;
  }
  bool focusInText = false;
};

TEST_F(FocusTest, TheAgreementTakesItForItsText) {
  wxEvtHandler::RemoveFilter(agreement.get());
  AgreementFocusProbe probe;
  wxEvtHandler::AddFilter(&probe);
  RunWizard([&] {
    Click(Button(wxID_FORWARD));
    ASSERT_TRUE(WaitForInstallRun());
  });
  wxEvtHandler::RemoveFilter(&probe);
  wxEvtHandler::AddFilter(agreement.get());
  EXPECT_TRUE(probe.focusInText);
  EXPECT_EQ(1, runs.installRuns);
}

}  // namespace
}  // namespace gw::testing
