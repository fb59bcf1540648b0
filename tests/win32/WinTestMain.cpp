// The Windows-side test program: the tests, or, started with
// "--gw-child=<name>", one of the child bodies the tests register.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/WinTestSupport.h"

int main(int argc, char** argv) {
  const std::size_t switchLength = std::strlen(gw::wintest::kChildSwitch);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], gw::wintest::kChildSwitch, switchLength) != 0) continue;
    const auto found = gw::wintest::ChildBodies().find(argv[i] + switchLength);
    if (found == gw::wintest::ChildBodies().end()) {
      std::fprintf(stderr, "no child body named %s\n", argv[i] + switchLength);
      return 98;
    }
    return found->second();
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
