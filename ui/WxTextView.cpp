#include "ui/WxTextView.h"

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

wxTextCtrl* CreateRunView(wxWindow* parent, const wxPoint& position, const wxSize& size) {
  // No wrapping: a step line is a padded name and its result word, and a
  // wrapped line would tear that column apart. Long lines scroll sideways.
  auto* view = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, position, size,
                              wxTE_READONLY | wxTE_MULTILINE | wxTE_RICH | wxTE_DONTWRAP);
  view->SetFont(RunViewFont());
  view->SetDefaultStyle(StyleAttributes(TextStyle::Normal));
  return view;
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
