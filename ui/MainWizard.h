#pragma once
// Placeholder until the wizard lands: refuses non-administrators and ends.
#include <wx/wizard.h>

namespace gw {

class MainWizard : public wxWizard {
 public:
  explicit MainWizard(wxWindow* parent);
  void StartWizard();
};

}  // namespace gw
