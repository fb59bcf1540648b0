#pragma once
// The stand-in for the install page itself: besides what the run records
// (tests/support/FakeHosts.h) it records the page's own side of the run:
// "title", "agreement", "hide" and "press-next".
#include <string>

#include "tests/support/FakeHosts.h"
#include "ui/InstallPageRun.h"

namespace gw::testing {

class FakePageHost : public RecordingRunHost<InstallPageHost> {
 public:
  using RecordingRunHost::RecordingRunHost;

  bool PageShown() override { return shown; }
  void PressNext() override { events.push_back("press-next"); }
  void SetWizardTitle(const std::string& text) override {
    title = text;
    events.push_back("title");
  }
  void HideAll() override { events.push_back("hide"); }
  void ShowAgreement() override {
    events.push_back("agreement");
    view.AppendText("(agreement)");  // must be gone once the run has cleared the view
  }

  bool shown = true;
  std::string title;
};

}  // namespace gw::testing
