#include "ui/KeyboardAccess.h"

#include <wx/weakref.h>

#include <cctype>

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

void OnKey(wxTopLevelWindow* window, wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (event.GetModifiers() == wxMOD_ALT && key > 0 && key < 128 && std::isalnum(key)) {
    if (wxButton* button = MnemonicButton(window, key)) {
      PressLater(button);
      return;
    }
  }
  const bool enter = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
  if (enter && event.GetModifiers() == wxMOD_NONE) {
    // A focused button takes Enter for itself. The key comes from the
    // window that has the focus.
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

void PressLater(wxButton* button) {
  wxWeakRef<wxButton> target(button);
  button->CallAfter([target] {
    // Still pressable: the state may have changed before the call came.
    if (!target || !CanPress(target.get())) return;
    wxCommandEvent click(wxEVT_BUTTON, target->GetId());
    click.SetEventObject(target.get());
    target->GetEventHandler()->ProcessEvent(click);
  });
}

void EnableKeyboardAccess(wxTopLevelWindow* window) {
  window->Bind(wxEVT_CHAR_HOOK, [window](wxKeyEvent& event) { OnKey(window, event); });
}

}  // namespace gw
