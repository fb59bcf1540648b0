#include "tests/support/ModelTest.h"

#include <vector>

namespace gw::testing {

void ReadArgs(std::vector<const char*> args) {
  args.insert(args.begin(), "gwsvc.exe");
  args.push_back(nullptr);
  ReadOptions(static_cast<int>(args.size() - 1), const_cast<char**>(args.data()));
}

}  // namespace gw::testing
