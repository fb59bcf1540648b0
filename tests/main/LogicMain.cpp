// The logic tests need the toolkit's base library initialised (strings,
// the command-line parser), but no display.
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxInitializer initializer;
  if (!initializer.IsOk()) return 1;
  return RUN_ALL_TESTS();
}
