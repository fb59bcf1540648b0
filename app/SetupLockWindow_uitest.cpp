// The window of a setup that waits for another one: up from the first pause,
// answering the keyboard, and giving up when the player says so.
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "app/SetupLockWindow.h"
#include "tests/support/UiTestSupport.h"

namespace gw::testing {
namespace {

enum class Leave { Cancel, Escape, CloseBox };

class SetupLockWindowTest : public ModelTest, public ::testing::WithParamInterface<Leave> {};

TEST_P(SetupLockWindowTest, SaysItWaitsAndGivesUpWhenAsked) {
  // Declared outside the waiter's scope so it can observe the window after the waiter is gone; it
  // empties when the dialog is deleted.
  wxWeakRef<wxDialog> shown;
  {
    SetupLockWindow waiter;
    // The first call puts the window up but returns false, since nothing was pressed yet.
    EXPECT_FALSE(waiter.GiveUp(250));
    shown = waiter.Window();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->IsShown());
    std::string text;
    // The text is taken from the last static text among the dialog's children.
    for (wxWindow* child : shown->GetChildren()) {
      if (auto* label = dynamic_cast<wxStaticText*>(child)) text = std::string(label->GetLabel().utf8_str());
    }
    EXPECT_NE(std::string::npos, text.find("Another Glintwatch setup is running"));
    EXPECT_NE(std::string::npos, text.find("This setup waits"));
    EXPECT_EQ("&Cancel", Label(waiter.CancelButton()));
    ExpectLaidOut(shown.get());
    // Still waiting, the same window.
    EXPECT_FALSE(waiter.GiveUp(500));
    EXPECT_EQ(shown.get(), waiter.Window());

    switch (GetParam()) {
      case Leave::Cancel: Click(waiter.CancelButton()); break;
      case Leave::Escape: {
        // Escape is sent as a char-hook event to the Cancel button, which the earlier call gave
        // the focus.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(waiter.CancelButton());
        waiter.CancelButton()->GetEventHandler()->ProcessEvent(key);
        break;
      }
      case Leave::CloseBox: shown->Close(); break;
    }
    // Lets the click, key or close be handled before the waiter is asked again.
    Pump(2);
    EXPECT_TRUE(waiter.GiveUp(750));
  }
  // Destroy only schedules the deletion; pumping lets it happen, which empties the weak reference.
  Pump(2);
  EXPECT_FALSE(shown) << "the window outlived the wait";
}

// Names each case after its way of leaving; Leave::CloseBox takes the default branch.
INSTANTIATE_TEST_SUITE_P(EveryWay, SetupLockWindowTest, ::testing::Values(Leave::Cancel, Leave::Escape, Leave::CloseBox),
                         [](const ::testing::TestParamInfo<Leave>& info) {
                           switch (info.param) {
                             case Leave::Cancel: return std::string("CancelButton");
                             case Leave::Escape: return std::string("Escape");
                             default: return std::string("CloseBox");
                           }
                         });

}  // namespace
}  // namespace gw::testing
