// Every page and dialog at 96, 144 and 192 DPI: nothing cut, nothing
// overlapping, and a step line (label and result) on one row of its view.
// The toolkit here (GTK) scales nothing by itself, so the tests do to each
// window what the Windows toolkit does when it moves to a screen of another
// DPI: every font and every least size set in pixels grow by the factor,
// each window hears of the change, and the window is made at least as large
// as its layout then needs.
#include <wx/settings.h>

#include <functional>
#include <utility>
#include <vector>

#include "common/SetupLog.h"
#include "tests/support/UiTestSupport.h"
#include "ui/WxTextView.h"

namespace gw::testing {
namespace {

// Each window's font and least size are scaled from what it was before the change (a child's
// font may come from its parent: it must not grow twice), then every window
// hears of the change, the innermost first.
void UpdateOnDpiChange(wxWindow* window, const wxSize& from, const wxSize& to) {
  std::vector<std::pair<wxWindow*, wxFont>> fonts;
  std::function<void(wxWindow*)> collect = [&](wxWindow* w) {
    fonts.emplace_back(w, w->GetFont());
    for (wxWindow* child : w->GetChildren()) {
      if (!child->IsTopLevel()) collect(child);
    }
  };
  collect(window);
  for (auto& [w, font] : fonts) {
    // Sizes set in pixels (the wizard's buttons have one) scale as well.
    const wxSize min = w->GetMinSize();
    w->SetMinSize(wxSize(min.x < 0 ? min.x : min.x * to.x / from.x, min.y < 0 ? min.y : min.y * to.y / from.y));
    font.SetFractionalPointSize(font.GetFractionalPointSize() * to.y / from.y);
    w->SetFont(font);
  }
  for (auto it = fonts.rbegin(); it != fonts.rend(); ++it) {
    wxDPIChangedEvent event(from, to);
    event.SetEventObject(it->first);
    it->first->GetEventHandler()->ProcessEvent(event);
  }
}

void MoveToDpi(wxTopLevelWindow* window, int dpi) {
  if (dpi == 96) return;
  UpdateOnDpiChange(window, wxSize(96, 96), wxSize(dpi, dpi));
  wxSize size = window->GetSize() * dpi / 96;
  if (wxSizer* sizer = window->GetSizer()) size.IncTo(window->ClientToWindowSize(sizer->GetMinSize()));
  window->SetSize(size);
  window->Layout();
  Pump(2);
}

// The longest step line the runs write: a 35-column label and the longest
// result after it.
const std::string kLongestStepLine = StepLabel("Stopping and removing GlntWchK") + "Found - ERROR (Could not stop GlntWchA)";

void ExpectStepLineOnOneRow(wxTextCtrl* view) {
  const int room = view->GetSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, view) -
                   2 * view->GetWindowBorderSize().x;
  EXPECT_LE(view->GetTextExtent(kLongestStepLine).x, room);
}

enum class Window { ChoicePage, InstallPage, TestPage, Agreement, TestDialog };

const char* Name(Window window) {
  switch (window) {
    case Window::ChoicePage: return "ChoicePage";
    case Window::InstallPage: return "InstallPage";
    case Window::TestPage: return "TestPage";
    case Window::Agreement: return "Agreement";
    case Window::TestDialog: return "TestDialog";
  }
  return "?";
}

class DpiTest : public WizardTest, public ::testing::WithParamInterface<std::tuple<Window, int>> {
 protected:
  void Check(wxTopLevelWindow* window, wxTextCtrl* view) {
    MoveToDpi(window, std::get<1>(GetParam()));
    ExpectLaidOut(window);
    if (view != nullptr) ExpectStepLineOnOneRow(view);
  }
};

TEST_P(DpiTest, NothingCutNothingOverlapping) {
  const Window window = std::get<0>(GetParam());
  InstallSuite();
  switch (window) {
    case Window::ChoicePage:
    case Window::InstallPage:
    case Window::TestPage:
      RunWizard([&] {
        wxTextCtrl* view = nullptr;
        if (window != Window::ChoicePage) {
          Click(Button(wxID_FORWARD));
          ASSERT_TRUE(WaitForInstallRun());
          view = InstallPage()->TextCtrl();
        }
        if (window == Window::TestPage) {
          Click(Button(wxID_FORWARD));
          ASSERT_TRUE(WaitForTestRun());
          view = TestPage()->TextCtrl();
        }
        Check(Wizard(), view);
      });
      break;
    case Window::Agreement: {
      auto* dialog = new EULADialog(Wizard());
      Check(dialog, nullptr);
      dialog->Destroy();
      break;
    }
    case Window::TestDialog: {
      auto* dialog = new TestServicesDialog(Wizard());
      dialog->Show();
      dialog->RunServiceTests();
      Check(dialog, dialog->OwnTextView());
      dialog->Destroy();
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, DpiTest,
                         ::testing::Combine(::testing::Values(Window::ChoicePage, Window::InstallPage,
                                                              Window::TestPage, Window::Agreement,
                                                              Window::TestDialog),
                                            ::testing::Values(96, 144, 192)),
                         [](const ::testing::TestParamInfo<std::tuple<Window, int>>& info) {
                           return std::string(Name(std::get<0>(info.param))) + "At" +
                                  std::to_string(std::get<1>(info.param));
                         });

// Resizing moves the buttons with the border and lets the view grow.
TEST_F(WizardTest, TheLayoutFollowsTheBorder) {
  RunWizard([&] {
    Click(Button(wxID_FORWARD));
    ASSERT_TRUE(WaitForInstallRun());
    const wxSize before = InstallPage()->TextCtrl()->GetSize();
    Wizard()->SetSize(Wizard()->GetSize() + wxSize(120, 90));
    Wizard()->Layout();
    Pump(2);
    ExpectLaidOut(Wizard());
    EXPECT_GT(InstallPage()->TextCtrl()->GetSize().x, before.x);
    EXPECT_GT(InstallPage()->TextCtrl()->GetSize().y, before.y);
  });
}

}  // namespace
}  // namespace gw::testing
