#pragma once
// The keyboard alone must carry a player through every window: Alt and a
// button's underlined letter press that button wherever the focus is (also
// where the system's dialog manager gives up: a read-only text view, a radio
// item after the arrow keys), and Enter presses the window's default button
// also from a read-only text view (which would otherwise swallow the key,
// and which holds the focus after every run and every message box).
#include <wx/button.h>
#include <wx/toplevel.h>

namespace gw {

// Handles those keys for `window` and everything in it.
void EnableKeyboardAccess(wxTopLevelWindow* window);

// The button inside `window` that a user can press now (shown on screen and
// enabled) whose label underlines `letter` ("&Next >" for 'N'), or null.
wxButton* MnemonicButton(wxWindow* window, int letter);

// A press of `button` as the user's click makes it, delivered once the
// current event is done: a key handler must not run a page change (and the
// message boxes it may ask) inside itself.
void PressLater(wxButton* button);

}  // namespace gw
