// The agreement dialog, the test dialog and the run views' text styles.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/tokenzr.h>

#include "tests/support/UiTestSupport.h"
#include "ui/AgreementText.h"
#include "ui/RunHooks.h"
#include "ui/TestServicesDialog.h"
#include "ui/WxTextView.h"

namespace gw::testing {
namespace {

// The three style bits both dialogs must carry. Tests mask the dialog's real flags with it, so any
// extra bits a dialog adds do not fail the check.
constexpr long kDialogStyle = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW;

// ---------------------------------------------------------------------------
// The agreement

using AgreementTest = WizardTest;

TEST_F(AgreementTest, WidgetsLaidOutTextAboveButtonsInTheirOrder) {
  auto* dialog = new EULADialog(Wizard());
  EXPECT_EQ("Glintwatch End User License Agreement", Title(dialog));
  EXPECT_EQ(kDialogStyle, dialog->GetWindowStyleFlag() & kDialogStyle);

  wxTextCtrl* view = dialog->AgreementView();
  // FromDIP scales the 400 by 300 floor to the dialog's own DPI, so the least size of the text
  // grows with the screen's scaling.
  EXPECT_GE(view->GetSize().x, dialog->FromDIP(400));
  EXPECT_GE(view->GetSize().y, dialog->FromDIP(300));
  EXPECT_TRUE(view->HasFlag(wxTE_READONLY));
  EXPECT_TRUE(view->HasFlag(wxTE_MULTILINE));
  EXPECT_TRUE(view->HasFlag(wxTE_RICH));

  // The buttons are looked up among the dialog's children by their window ids. The ASSERTs stop
  // the test before a missing button is dereferenced.
  wxWindow* agree = wxWindow::FindWindowById(2, dialog);
  wxWindow* disagree = wxWindow::FindWindowById(3, dialog);
  ASSERT_NE(nullptr, agree);
  ASSERT_NE(nullptr, disagree);
  EXPECT_EQ("I &Agree", Label(agree));
  EXPECT_EQ("I &Disagree", Label(disagree));
  // "I Disagree" left of "I Agree", both below the text; Enter agrees.
  EXPECT_LT(disagree->GetRect().GetRight(), agree->GetPosition().x);
  // Comparing the button's top with the view's bottom places the buttons under the text, not
  // beside it.
  EXPECT_GT(agree->GetPosition().y, view->GetRect().GetBottom());
  // The default item is what Enter presses, wherever the focus is.
  EXPECT_EQ(agree, dialog->GetDefaultItem());
  ExpectLaidOut(dialog);
  dialog->Destroy();
}

TEST_F(AgreementTest, TextIsAHeadingThenParagraphs) {
  auto* dialog = new EULADialog(frame);
  const wxString shown = dialog->AgreementView()->GetValue();
  // The view must show the constant exactly, with no line-ending or encoding change.
  EXPECT_EQ(wxString(kAgreementText), shown);
  dialog->Destroy();

  const std::string text = kAgreementText;
  // Bounds on the length, so the text can be neither cut short nor doubled.
  EXPECT_GT(text.size(), 5000u);
  EXPECT_LT(text.size(), 6000u);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each newline closes one line; the text after the last newline is pushed below. A text with 20
  // newlines therefore gives the 21 lines expected.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  ASSERT_EQ(21u, lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    // Odd indices must be empty and even ones not. With 21 lines, that means one heading and ten
    // paragraphs, each pair separated by exactly one blank line. There is no blank line at the
    // start or end.
    if (i % 2 == 1)
      EXPECT_TRUE(lines[i].empty());
    else
      EXPECT_FALSE(lines[i].empty());
  }
  // Both names must appear somewhere in the text.
  EXPECT_NE(std::string::npos, text.find("Quorvale, Inc."));
  EXPECT_NE(std::string::npos, text.find("Glintwatch"));
}

TEST_F(AgreementTest, ShownModallyByTheRunAndGoneOnceAgreed) {
  auto* page = new InstallServicePage(Wizard());
  // The page is reached through its InstallPageHost side, the interface the run calls to show the
  // agreement.
  InstallPageHost& host = *page;
  host.ShowAgreement();
  EXPECT_EQ(1, agreement->shown);
  // It destroyed itself once its loop had returned.
  Pump(2);
  // After two pump rounds, the page must no longer hold the dialog it showed.
  EXPECT_EQ(nullptr, page->Agreement());
  page->Destroy();
}

// The same declining test runs once for each way of answering other than agreeing.
class DeclineTest : public WizardTest, public ::testing::WithParamInterface<AgreementAnswer> {};

TEST_P(DeclineTest, EndsWithExitCode1) {
  auto* dialog = new EULADialog(frame);
  dialog->Show();
  // Each of the three answers must end the run with exit code 1.
  EXPECT_EQ(1, ExitCodeInUi([&] { AnswerAgreement(*dialog, GetParam()); }));
  // Declining hides the dialog but does not destroy it, so the test still destroys it.
  EXPECT_FALSE(dialog->IsShown());
  dialog->Destroy();
}

INSTANTIATE_TEST_SUITE_P(EveryWay, DeclineTest,
                         ::testing::Values(AgreementAnswer::Disagree, AgreementAnswer::Escape,
                                           AgreementAnswer::CloseBox),
                         [](const ::testing::TestParamInfo<AgreementAnswer>& info) {
                           // Gives each instance a readable test name. The default branch covers
                           // CloseBox.
                           switch (info.param) {
                             case AgreementAnswer::Disagree: return std::string("DisagreeButton");
                             case AgreementAnswer::Escape: return std::string("Escape");
                             default: return std::string("CloseBox");
                           }
                         });

TEST_F(AgreementTest, CancelCommandDeclinesToo) {
  auto* dialog = new EULADialog(frame);
  // A bare wxID_CANCEL button event, sent to the dialog's handler without any widget being
  // clicked. Whatever handles the cancel id must decline as well.
  wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
  cancel.SetEventObject(dialog);
  EXPECT_EQ(1, ExitCodeInUi([&] { dialog->GetEventHandler()->ProcessEvent(cancel); }));
  dialog->Destroy();
}

// ---------------------------------------------------------------------------
// The test dialog

class TestDialogTest : public WizardTest {
 protected:
  // Each test gets a fresh dialog parented to the fixture's frame, and each test destroys it.
  TestServicesDialog* dialog = new TestServicesDialog(frame);
};

TEST_F(TestDialogTest, WidgetsLaidOutButtonsOff) {
  EXPECT_EQ("Glintwatch Services Test", Title(dialog));
  EXPECT_EQ(frame, dialog->GetParent());
  EXPECT_EQ(kDialogStyle, dialog->GetWindowStyleFlag() & kDialogStyle);
  wxTextCtrl* view = dialog->OwnTextView();
  // Until it is pointed at another view, the dialog writes into its own.
  EXPECT_EQ(view, dialog->CurrentView());
  ExpectStepView(view);

  EXPECT_EQ(5, dialog->CopyButton()->GetId());
  EXPECT_EQ("Copy", Label(dialog->CopyButton()));
  // Copy starts disabled, as does OK below. Only a run that reaches its end enables them.
  EXPECT_FALSE(dialog->CopyButton()->IsEnabled());
  EXPECT_EQ(wxID_OK, dialog->OkButton()->GetId());
  EXPECT_EQ("OK", Label(dialog->OkButton()));
  EXPECT_FALSE(dialog->OkButton()->IsEnabled());
  // Copy left of OK, both below the view; Enter presses OK once it is on.
  EXPECT_LT(dialog->CopyButton()->GetRect().GetRight(), dialog->OkButton()->GetPosition().x);
  EXPECT_GT(dialog->OkButton()->GetPosition().y, view->GetRect().GetBottom());
  EXPECT_EQ(dialog->OkButton(), dialog->GetDefaultItem());
  ExpectLaidOut(dialog);
  dialog->Destroy();
}

TEST_F(TestDialogTest, ARunEnablesBothButtonsAndOkHidesTheDialog) {
  dialog->Show();
  dialog->RunServiceTests();
  // Exactly one test run must have gone through the hooks.
  EXPECT_EQ(1, runs.testRuns);
  EXPECT_TRUE(dialog->CopyButton()->IsEnabled());
  EXPECT_TRUE(dialog->OkButton()->IsEnabled());
  Click(dialog->OkButton());
  EXPECT_FALSE(dialog->IsShown());
  dialog->Destroy();
}

TEST_F(TestDialogTest, CopyPutsTheWholeLogOnTheClipboardAndLeavesNoSelection) {
  dialog->Show();
  dialog->RunServiceTests();
  wxTextCtrl* view = dialog->OwnTextView();
  Click(dialog->CopyButton());

  long from = -1, to = -1;
  view->GetSelection(&from, &to);
  // Equal ends mean nothing is left selected after the copy. The caret must also be back at the
  // end of the text.
  EXPECT_EQ(from, to);
  EXPECT_EQ(view->GetLastPosition(), view->GetInsertionPoint());

  // ASSERT, so a clipboard that failed to open is never closed or read.
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTextDataObject data;
  EXPECT_TRUE(wxTheClipboard->GetData(data));
  wxTheClipboard->Close();
  // The clipboard must hold the whole view, not just a visible part.
  EXPECT_EQ(view->GetValue(), data.GetText());
  EXPECT_NE(wxNOT_FOUND, data.GetText().Find("Stand-in note"));
  dialog->Destroy();
}

TEST_F(TestDialogTest, AFatalEndClosesTheDialog) {
  dialog->Show();
  // The hook forces a close in the middle of the run. The dialog must already be hidden when
  // RunServiceTests returns.
  runs.duringTest = [](TestRunHost& host) { host.ForceClose(); };
  dialog->RunServiceTests();
  EXPECT_FALSE(dialog->IsShown());
  dialog->Destroy();
}

TEST_F(TestDialogTest, AfterASocketEndTheCloseBoxStillHidesIt) {
  // The run returns early, leaving both buttons off.
  RunHooks socketEnd = Runs();
  // This hook only writes a line and returns, so the run never reaches the point where the buttons
  // are enabled.
  socketEnd.serviceTests = [](TestRunHost& host) { host.View().AppendText("socket failed\n"); };
  const RunsScope socketEndRuns(socketEnd);
  dialog->Show();
  dialog->RunServiceTests();
  EXPECT_FALSE(dialog->OkButton()->IsEnabled());
  EXPECT_TRUE(dialog->IsShown());
  // Close still hides the dialog even though OK is off.
  dialog->Close();
  EXPECT_FALSE(dialog->IsShown());
  dialog->Destroy();
}

TEST_F(TestDialogTest, RunsIntoAnotherViewWhenPointedAtIt) {
  // This local frame shadows the fixture's frame and is destroyed at the end.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "host");
  wxTextCtrl* pageView = CreateRunView(frame);
  dialog->SetTextView(pageView);
  dialog->RunServiceTests();
  EXPECT_NE(wxNOT_FOUND, pageView->GetValue().Find("Stand-in test"));
  // Once redirected, the dialog's own view receives nothing.
  EXPECT_TRUE(dialog->OwnTextView()->GetValue().empty());
  dialog->Destroy();
  frame->Destroy();
}

// ---------------------------------------------------------------------------
// Text styles of the run views

struct StyleCase {
  // The style under test and the colour its words must come out in.
  TextStyle style;
  wxColour colour;
};

class StyleTest : public WizardTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(StyleTest, WordsComeOutInTheirColourAndTheRunFont) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "host");
  wxTextCtrl* control = CreateRunView(frame);
  WxTextView view(control);
  view.AppendText("label   ");
  // The style is set between appends, so only "WORD\n" takes it.
  view.SetDefaultStyle(GetParam().style);
  view.AppendText("WORD\n");
  // Back to Normal, so the check on "after" shows the style does not carry over.
  view.SetDefaultStyle(TextStyle::Normal);
  view.AppendText("after");

  wxTextAttr word, after;
  // "label   " is 8 characters, so position 9 is the 'O' inside "WORD".
  ASSERT_TRUE(control->GetStyle(9, word));
  // The last position minus one is the final 'r' of "after".
  ASSERT_TRUE(control->GetStyle(control->GetLastPosition() - 1, after));
  EXPECT_EQ(GetParam().colour, word.GetTextColour());
  EXPECT_EQ(*wxBLACK, after.GetTextColour());
  EXPECT_EQ("label   WORD\nafter", control->GetValue());
  // The view follows the end: the caret is on the last line, at its start
  // so that the view never scrolls sideways away from the step names.
  EXPECT_EQ(control->XYToPosition(0, 1), control->GetInsertionPoint());

  // Every style uses the same run font; only the colour differs.
  const wxFont font = StyleAttributes(GetParam().style).GetFont();
  EXPECT_EQ("Courier New", font.GetFaceName());
  EXPECT_EQ(10, font.GetPointSize());
  frame->Destroy();
}

INSTANTIATE_TEST_SUITE_P(EveryStyle, StyleTest,
                         ::testing::Values(StyleCase{TextStyle::Normal, wxColour(0, 0, 0)},
                                           StyleCase{TextStyle::Good, wxColour(0, 255, 0)},
                                           StyleCase{TextStyle::Bad, wxColour(255, 0, 0)},
                                           StyleCase{TextStyle::Note, wxColour(0, 0, 255)}));

// A line longer than the view does not wrap, and the view stays at the
// first column of its newest line, where the step names are.
TEST_F(WizardTest, LongLinesDoNotMoveTheViewSideways) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "host");
  wxTextCtrl* control = CreateRunView(frame);
  WxTextView view(control);
  // The tab plus 120 x's makes this line wider than the view.
  const std::string longLine = "\tInstalled at \"" + std::string(120, 'x') + "\"\n";
  for (const std::string& text : {std::string("Checking user is Administrator     OK\n"), longLine,
                                  std::string("Please click \"Next\" to test the Glintwatch services, and more.")}) {
    view.AppendText(text);
    long column = -1;
    long line = -1;
    // Converts the caret position into a column and a line index after each append.
    ASSERT_TRUE(control->PositionToXY(control->GetInsertionPoint(), &column, &line));
    EXPECT_EQ(0, column) << text;
    EXPECT_EQ(control->GetNumberOfLines() - 1, line) << text;
  }
  // Appending still goes to the end.
  EXPECT_TRUE(control->GetValue().EndsWith("and more."));
  frame->Destroy();
}

TEST(RunViewFontTest, AsksForAMonospaceFamilyBesideTheFace) {
  const wxFont font = RunViewFont();
  // The family is checked as well as the face, so a system without the face still gets a monospace
  // font.
  EXPECT_EQ(wxFONTFAMILY_TELETYPE, font.GetFamily());
}

TEST(ToWxTest, KeepsBytesTheLibraryCannotConvert) {
  EXPECT_EQ(wxString("plain text"), ToWx("plain text"));
  // A byte the conversion cannot take still comes out as one character rather than being dropped.
  EXPECT_EQ(1u, ToWx("\xE9").length());
  // Empty input gives an empty string.
  EXPECT_TRUE(ToWx("").empty());
}

}  // namespace
}  // namespace gw::testing
