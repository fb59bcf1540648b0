/*
 * Routes the UI calls to the wxWidgets toolkit.
 */
#include "platform/WxUi.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace gw {

void WxUi::Pump() {
  // Yields only when an application object exists, so calls made before one is set up do nothing.
  if (wxTheApp != nullptr) wxYield();
}

int WxUi::ShowBox(const std::string& text, const std::string& caption, long style, void* parent) {
  // The narrow strings are converted with the C library's locale.
  return wxMessageBox(wxString(text.c_str(), wxConvLibc), wxString(caption.c_str(), wxConvLibc), style,
                      static_cast<wxWindow*>(parent));
}

}  // namespace gw
