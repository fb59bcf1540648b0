#pragma once
// Answers the agreement dialog from code as soon as it is up, the way a user
// would: a click on one of its buttons, Escape, or the close box. For the
// native build on the model and the user-interface tests; the program itself
// never includes it.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/event.h>
#include <wx/weakref.h>

#include "ui/EULADialog.h"

namespace gw {

enum class AgreementAnswer { Agree, Disagree, Escape, CloseBox };

inline void AnswerAgreement(EULADialog& dialog, AgreementAnswer answer) {
  switch (answer) {
    case AgreementAnswer::Agree:
    case AgreementAnswer::Disagree: {
      const int id = answer == AgreementAnswer::Agree ? EULADialog::ID_AGREE : EULADialog::ID_DISAGREE;
      wxWindow* button = wxWindow::FindWindowById(id, &dialog);
      wxCommandEvent click(wxEVT_BUTTON, id);
      click.SetEventObject(button);
      button->GetEventHandler()->ProcessEvent(click);
      break;
    }
    case AgreementAnswer::Escape: {
      wxKeyEvent key(wxEVT_CHAR_HOOK);
      key.m_keyCode = WXK_ESCAPE;
      key.SetEventObject(&dialog);
      dialog.GetEventHandler()->ProcessEvent(key);
      break;
    }
    case AgreementAnswer::CloseBox:
      dialog.Close();
      break;
  }
}

// Watches for the agreement dialog being shown (its init-dialog event) and
// answers it once its modal loop runs. Add with wxEvtHandler::AddFilter.
// The answer runs as a queued call, which the toolkit does not guard: where
// the end of the process is an exception (the model in a test process), only
// Agree may go this way.
class AgreementAnswerer : public wxEventFilter {
 public:
  explicit AgreementAnswerer(AgreementAnswer answer) : answer_(answer) {}

  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != wxEVT_INIT_DIALOG) return Event_Skip;
    auto* dialog = dynamic_cast<EULADialog*>(event.GetEventObject());
    if (dialog == nullptr) return Event_Skip;
    ++shown;
    wxWeakRef<EULADialog> target(dialog);
    const AgreementAnswer answer = answer_;
    dialog->CallAfter([target, answer] {
      if (target) AnswerAgreement(*target.get(), answer);
    });
    return Event_Skip;
  }

  int shown = 0;

 private:
  AgreementAnswer answer_;
};

}  // namespace gw
