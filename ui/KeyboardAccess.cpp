#include "ui/KeyboardAccess.h"

#include <wx/eventfilter.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <cctype>
#include <set>

namespace gw {

namespace {

// The letter a label underlines: the one after a single '&' ("&&" is a plain
// ampersand), upper-cased; 0 when there is none.
int UnderlinedLetter(const wxString& label) {
  for (size_t i = 0; i + 1 < label.length(); ++i) {
    if (label[i] != '&') continue;
    const wxUniChar next = label[i + 1];
    if (next == '&') {
      ++i;
      continue;
    }
    return next.IsAscii() ? std::toupper(static_cast<unsigned char>(next.GetValue())) : 0;
  }
  return 0;
}

bool CanPress(wxWindow* window) { return window != nullptr && window->IsShownOnScreen() && window->IsEnabled(); }

bool IsAltLetter(const wxKeyEvent& event) {
  const int letter = event.GetKeyCode();
  return event.GetModifiers() == wxMOD_ALT && letter > 0 && letter < 128 && std::isalnum(letter);
}

// Whether `window` is `ancestor` or inside it.
bool IsWithin(wxWindow* window, wxWindow* ancestor) {
  for (; window != nullptr; window = window->GetParent()) {
    if (window == ancestor) return true;
  }
  return false;
}

// The letter of the last Alt key pressed here already, so that its character,
// should it still come, presses nothing a second time.
int pressedLetter = 0;

// Seen before the focused control gets the key.
//
// Alt and a letter: the system's dialog manager looks for the letter only
// among the controls beside the focused one; a button of the wizard seen from
// inside a page is pressed here. The key itself goes on: the system must see
// it, or letting go of Alt afterwards opens the window menu.
//
// Enter from anywhere but a button (which takes it for itself) presses the
// default button.
void OnKey(wxTopLevelWindow* window, wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  pressedLetter = 0;
  auto* from = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (IsAltLetter(event) && from != nullptr && dynamic_cast<wxTextCtrl*>(from) == nullptr) {
    wxWindow* container = from->GetParent();
    wxButton* button = MnemonicButton(window, key);
    if (button != nullptr && container != nullptr && container != window && !IsWithin(button, container)) {
      pressedLetter = std::toupper(key);
      PressLater(button);
    }
    event.Skip();
    return;
  }
  const bool enter = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
  if (enter && event.GetModifiers() == wxMOD_NONE) {
    // The key comes from the window that has the focus.
    if (dynamic_cast<wxButton*>(event.GetEventObject()) == nullptr) {
      auto* button = dynamic_cast<wxButton*>(window->GetDefaultItem());
      if (CanPress(button)) {
        PressLater(button);
        return;
      }
    }
  }
  event.Skip();
}

// The windows that answer their buttons' letters this way.
std::set<wxWindow*>& KeyboardWindows() {
  static std::set<wxWindow*> windows;
  return windows;
}

// Alt and a letter in a control that takes every key for itself (a
// multi-line text view): the system passes it on as a character, answered
// here.
class MnemonicFilter : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != wxEVT_CHAR) return Event_Skip;
    auto& key = static_cast<wxKeyEvent&>(event);
    if (!IsAltLetter(key)) return Event_Skip;
    const int letter = key.GetKeyCode();
    if (std::toupper(letter) == pressedLetter) return Event_Processed;
    auto* from = dynamic_cast<wxWindow*>(event.GetEventObject());
    wxWindow* top = from != nullptr ? wxGetTopLevelParent(from) : nullptr;
    if (top == nullptr || KeyboardWindows().count(top) == 0) return Event_Skip;
    wxButton* button = MnemonicButton(top, letter);
    if (button == nullptr) return Event_Skip;
    PressLater(button);
    return Event_Processed;
  }
};

}  // namespace

wxButton* MnemonicButton(wxWindow* window, int letter) {
  const int wanted = std::toupper(letter);
  for (wxWindow* child : window->GetChildren()) {
    // Dialogs of their own answer their own keys.
    if (child->IsTopLevel()) continue;
    auto* button = dynamic_cast<wxButton*>(child);
    if (button != nullptr && CanPress(button) && UnderlinedLetter(button->GetLabel()) == wanted) return button;
    if (wxButton* inner = MnemonicButton(child, letter)) return inner;
  }
  return nullptr;
}

namespace {

void PressNow(wxWeakRef<wxButton> target) {
  // Still pressable: the state may have changed before the call came.
  if (!target || !CanPress(target.get())) return;
  wxCommandEvent click(wxEVT_BUTTON, target->GetId());
  click.SetEventObject(target.get());
  target->GetEventHandler()->ProcessEvent(click);
}

}  // namespace

void PressLater(wxButton* button) {
  wxWeakRef<wxButton> target(button);
  button->CallAfter([target] { PressNow(target); });
}

void EnableKeyboardAccess(wxTopLevelWindow* window) {
  // One filter for the whole program, kept to its end.
  static MnemonicFilter* const filter = [] {
    auto* made = new MnemonicFilter();
    wxEvtHandler::AddFilter(made);
    return made;
  }();
  (void)filter;
  KeyboardWindows().insert(window);
  window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == window) KeyboardWindows().erase(window);
    event.Skip();
  });
  window->Bind(wxEVT_CHAR_HOOK, [window](wxKeyEvent& event) { OnKey(window, event); });
}

}  // namespace gw
