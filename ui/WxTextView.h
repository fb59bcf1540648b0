#pragma once
// The run views: read-only rich text controls that runs write into through
// the TextView interface.
#include <string>

#include <wx/font.h>
#include <wx/string.h>
#include <wx/textctrl.h>

#include "common/TextView.h"

namespace gw {

// "Courier New" 10 pt. The teletype family lets a system without that face
// (Wine) fall back to a monospace font instead of a proportional one.
wxFont RunViewFont();

// The colour and font of a text style.
wxTextAttr StyleAttributes(TextStyle style);

// A read-only, multi-line, rich text control in the run font that scrolls
// long lines sideways instead of wrapping them.
wxTextCtrl* CreateRunView(wxWindow* parent, const wxPoint& position, const wxSize& size);

// The program's narrow (ANSI) texts for the toolkit; bytes the C library
// cannot convert are taken one to one rather than dropped.
wxString ToWx(const std::string& text);

class WxTextView : public TextView {
 public:
  explicit WxTextView(wxTextCtrl* control = nullptr) : control_(control) {}

  void SetControl(wxTextCtrl* control) { control_ = control; }
  wxTextCtrl* Control() const { return control_; }

  void AppendText(const std::string& text) override;
  void SetDefaultStyle(TextStyle style) override;
  void Clear() override;
  void SetInsertionPointEnd() override;

 private:
  wxTextCtrl* control_;
};

}  // namespace gw
