#pragma once
// The run views: read-only rich text controls that runs write into through
// the TextView interface.
#include <string>

#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/string.h>
#include <wx/textctrl.h>

#include "common/TextView.h"

namespace gw {

// "Courier New" 10 pt. The teletype family lets a system without that face
// (Wine) fall back to a monospace font instead of a proportional one.
wxFont RunViewFont();

// The colour and font of a text style.
wxTextAttr StyleAttributes(TextStyle style);

// How many columns of the run font a run view shows side by side: a step's
// label (35) and the longest result the runs write after it ("Found - ERROR
// (Could not stop GlntWchA)", 39), with room to spare. Step lines thus never
// wrap; longer lines (paths, hints, quoted service logs) wrap.
constexpr int kStepViewColumns = 76;
// Its height at 96 DPI.
constexpr int kStepViewHeightDip = 290;

// A read-only, multi-line, rich text control in the run font, at least wide
// enough for kStepViewColumns columns of that font at the window's DPI, and
// staying so when the DPI changes.
wxTextCtrl* CreateRunView(wxWindow* parent);

// The least size of a run view for its font now.
wxSize StepViewSize(wxTextCtrl* view);

// A sizer for a page that shows a run view: the view fills the page, 10 DIPs
// from its edges, and grows with it.
wxSizer* RunViewSizer(wxWindow* page, wxTextCtrl* view);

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
