#pragma once
// The wizard's buttons and title as seen from one of its pages.
#include <string>

#include <wx/button.h>
#include <wx/wizard.h>

namespace gw {

// The wizard's button with this id (wxID_FORWARD, wxID_BACKWARD, wxID_CANCEL),
// or null when there is none.
wxButton* WizardButton(wxWizardPage* page, int id);

// Enables or disables a wizard button; nothing when it is missing. On the
// page the wizard shows, a button that is turned off hands its focus back to
// the page, and Next takes the focus when it is turned on.
void EnableWizardButton(wxWizardPage* page, int id, bool enable);

// Sets the title of the page's wizard.
void SetWizardTitle(wxWizardPage* page, const std::string& title);

// The window that owns the page's wizard (the program's hidden frame), or
// null when the wizard has no owner. Dialogs the pages open belong to it.
wxWindow* WizardOwner(wxWizardPage* page);

// Whether the wizard currently holds this page (shown or not).
bool IsCurrentPage(wxWizardPage* page);

// A click on Next from code, exactly as the user's: a button command with
// the Next button as its origin, processed by that button. Only the page the
// wizard holds may press it: a page left behind (hidden, but still getting
// idle events) must not move the wizard on from another page.
void PressNext(wxWizardPage* page);

}  // namespace gw
