/*
 * Helpers that reach a page's wizard through the page's parent; each returns null or does nothing
 * when that parent is not a wxWizard.
 */
#include "ui/WizardButtons.h"

#include "ui/WxTextView.h"

namespace gw {

namespace {
wxWizard* WizardOf(wxWizardPage* page) { return wxDynamicCast(page->GetParent(), wxWizard); }
}  // namespace

wxButton* WizardButton(wxWizardPage* page, int id) {
  wxWizard* wizard = WizardOf(page);
  if (wizard == nullptr) return nullptr;
  return wxDynamicCast(wxWindow::FindWindowById(id, wizard), wxButton);
}

void EnableWizardButton(wxWizardPage* page, int id, bool enable) {
  wxButton* button = WizardButton(page, id);
  if (button == nullptr) return;
  // Taken before Enable, since disabling may move the focus off the button.
  const bool hadFocus = wxWindow::FindFocus() == button;
  button->Enable(enable);
  // Focus moves only on the page the wizard holds and for a button on screen, so a hidden Back
  // never takes or hands over the focus.
  if (!IsCurrentPage(page) || !button->IsShownOnScreen()) return;
  if (!enable && hadFocus) {
    // A disabled button takes no keys: the focus goes back into the page.
    page->SetFocus();
  } else if (enable && id == wxID_FORWARD) {
    // A run has ended: what comes next is one key away.
    button->SetFocus();
  }
}

void SetWizardTitle(wxWizardPage* page, const std::string& title) {
  if (wxWizard* wizard = WizardOf(page)) wizard->SetTitle(ToWx(title));
}

wxWindow* WizardOwner(wxWizardPage* page) {
  wxWizard* wizard = WizardOf(page);
  return wizard != nullptr ? wizard->GetParent() : nullptr;
}

bool IsCurrentPage(wxWizardPage* page) {
  wxWizard* wizard = WizardOf(page);
  return wizard != nullptr && wizard->GetCurrentPage() == page;
}

void PressNext(wxWizardPage* page) {
  wxButton* next = WizardButton(page, wxID_FORWARD);
  if (next == nullptr || !IsCurrentPage(page)) return;
  wxCommandEvent click(wxEVT_BUTTON, wxID_FORWARD);
  click.SetEventObject(next);
  // Handled by the button's own event handler, the same path a real click takes to the wizard.
  next->GetEventHandler()->ProcessEvent(click);
}

}  // namespace gw
