#pragma once
// The one stand-in of each host a run is given: the wizard page of the
// install and uninstall runs, and the dialog of the service test run. Both
// record what the run asked of them into a RecordingView and a list of events.
#include <string>
#include <vector>

#include "diagnostics/TestRunHost.h"
#include "tests/support/RecordingView.h"
#include "ui/InstallPageRun.h"

namespace gw::testing {

class FakeRunHost : public InstallPageHost {
 public:
  FakeRunHost() = default;
  // The view notes the model's time and call count of each piece.
  explicit FakeRunHost(const model::ModelCore& core) : view(core) {}

  TextView& View() override { return view; }
  bool PageShown() override { return shown; }
  void EnableNext(bool enable) override { events.push_back(enable ? "next:on" : "next:off"); }
  void EnableBack(bool enable) override { events.push_back(enable ? "back:on" : "back:off"); }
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
  void ForceClose() override { events.push_back("force-close"); }

  int Count(const std::string& event) const {
    int n = 0;
    for (const auto& e : events) n += e == event ? 1 : 0;
    return n;
  }

  RecordingView view;
  bool shown = true;
  std::string title;
  std::vector<std::string> events;
};

class FakeTestHost : public TestRunHost {
 public:
  FakeTestHost() = default;
  explicit FakeTestHost(const model::ModelCore& core) : view(core) {}

  TextView& View() override { return view; }
  void EnableCopy() override { enabled.push_back("Copy"); }
  void EnableOk() override { enabled.push_back("OK"); }
  void ForceClose() override { closed = true; }

  RecordingView view;
  std::vector<std::string> enabled;
  bool closed = false;
};

}  // namespace gw::testing
