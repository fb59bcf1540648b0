#include "tests/support/ModelTest.h"

#include <vector>

namespace gw::testing {

namespace {

// A model that ends with failures injected but never reached fails the test
// it lives in: the test did not see what it claims to show.
const bool unreachedReported = [] {
  model::ModelCore::SetUnreachedReport([](const std::string& pending) {
    ADD_FAILURE() << "failures injected but never reached:\n" << pending;
  });
  return true;
}();

}  // namespace

void ReadArgs(std::vector<const char*> args) {
  args.insert(args.begin(), "gwsvc.exe");
  args.push_back(nullptr);
  ReadOptions(static_cast<int>(args.size() - 1), const_cast<char**>(args.data()));
}

}  // namespace gw::testing
