#include "tests/support/ModelTest.h"

#include <vector>

namespace gw::testing {

void ModelTest::UseCommandLine(std::initializer_list<const char*> args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("gwsvc.exe"));
  for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
  argv.push_back(nullptr);
  ReadOptions(static_cast<int>(argv.size() - 1), argv.data());
}

}  // namespace gw::testing
