#pragma once
// The stand-in for the page that hosts an install or uninstall run: it
// records what the run asked of it into a RecordingView and a list of events
// ("next:on/off", "back:on/off", "force-close"). The page's own side of the
// run records more: tests/support/FakePageHost.h.
#include <string>
#include <vector>

#include "engine/RunHost.h"
#include "tests/support/RecordingView.h"

namespace gw::testing {

// Records the run's side of `Host` (RunHost or an interface built on it).
template <typename Host>
class RecordingRunHost : public Host {
 public:
  RecordingRunHost() = default;
  // The view notes the model's time and call count of each piece.
  explicit RecordingRunHost(const model::ModelCore& core) : view(core) {}

  TextView& View() override { return view; }
  void EnableNext(bool enable) override { events.push_back(enable ? "next:on" : "next:off"); }
  void EnableBack(bool enable) override { events.push_back(enable ? "back:on" : "back:off"); }
  void ForceClose() override { events.push_back("force-close"); }

  int Count(const std::string& event) const {
    int n = 0;
    for (const auto& e : events) n += e == event ? 1 : 0;
    return n;
  }

  RecordingView view;
  std::vector<std::string> events;
};

using FakeRunHost = RecordingRunHost<RunHost>;

}  // namespace gw::testing
