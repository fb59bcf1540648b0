#include "ui/WxTextView.h"

#include <wx/settings.h>

namespace gw {

wxFont RunViewFont() {
  return wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Courier New");
}

wxTextAttr StyleAttributes(TextStyle style) {
  wxColour colour(0, 0, 0);
  switch (style) {
    case TextStyle::Normal: colour = wxColour(0, 0, 0); break;
    case TextStyle::Good: colour = wxColour(0, 255, 0); break;
    case TextStyle::Bad: colour = wxColour(255, 0, 0); break;
    case TextStyle::Note: colour = wxColour(0, 0, 255); break;
  }
  return wxTextAttr(colour, wxNullColour, RunViewFont());
}

wxSize StepViewSize(wxTextCtrl* view) {
  const int text = view->GetTextExtent(wxString('0', kStepViewColumns)).x;
  const int scrollbar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, view);
  // The control's frame and its inner margins on both sides.
  const int frame = 2 * view->GetWindowBorderSize().x + view->FromDIP(12);
  return wxSize(text + scrollbar + frame, view->FromDIP(kStepViewHeightDip));
}

wxTextCtrl* CreateRunView(wxWindow* parent) {
  // Wrapping on: no text is ever out of sight sideways. The view is wide
  // enough that a step's label and its result stay on one row.
  auto* view = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_READONLY | wxTE_MULTILINE | wxTE_RICH);
  view->SetFont(RunViewFont());
  view->SetDefaultStyle(StyleAttributes(TextStyle::Normal));
  view->SetMinSize(StepViewSize(view));
  // The font follows the DPI of the screen the window is on; the width
  // follows the font.
  view->Bind(wxEVT_DPI_CHANGED, [view](wxDPIChangedEvent& event) {
    view->SetMinSize(StepViewSize(view));
    event.Skip();
  });
  return view;
}

wxSizer* RunViewSizer(wxWindow* page, wxTextCtrl* view) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view, wxSizerFlags(1).Expand().Border(wxALL, page->FromDIP(10)));
  return sizer;
}

wxString ToWx(const std::string& text) {
  wxString converted(text.c_str(), wxConvLibc);
  if (converted.empty() && !text.empty()) converted = wxString::From8BitData(text.c_str(), text.size());
  return converted;
}

void WxTextView::AppendText(const std::string& text) {
  if (control_ == nullptr) return;
  control_->AppendText(ToWx(text));
  // The caret to the start of the last line: the view follows the newest
  // line from its first column instead of scrolling sideways to its end,
  // where the step names would be out of sight.
  long column = 0;
  long line = 0;
  if (control_->PositionToXY(control_->GetLastPosition(), &column, &line))
    control_->SetInsertionPoint(control_->XYToPosition(0, line));
}

void WxTextView::SetDefaultStyle(TextStyle style) {
  if (control_ != nullptr) control_->SetDefaultStyle(StyleAttributes(style));
}

void WxTextView::Clear() {
  if (control_ != nullptr) control_->Clear();
}

void WxTextView::SetInsertionPointEnd() {
  if (control_ != nullptr) control_->SetInsertionPointEnd();
}

}  // namespace gw
