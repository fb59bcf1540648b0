#pragma once
// The stand-in for the dialog of the service test run: it records what the
// run asked of it into a RecordingView, the buttons it enabled and the close.
#include <string>
#include <vector>

#include "diagnostics/TestRunHost.h"
#include "tests/support/RecordingView.h"

namespace gw::testing {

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
