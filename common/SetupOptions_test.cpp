// Settings of a scope inside another's (a test's own run inside a fixture's,
// the frame inside a test): the inner scope starts from defaults and, when
// it ends, the outer options (install mode included) and parsed command line
// are back.
#include "common/SetupOptions.h"

#include <gtest/gtest.h>

#include "common/CommandLine.h"
#include "platform/model/ModelPlatform.h"
#include "tests/support/ModelTest.h"

namespace gw {
namespace {

TEST(SettingsScope, AnInnerScopeStartsAfreshAndGivesTheOuterSettingsBack) {
  model::ModelPlatform os;
  SetupOptions outer;
  const SettingsScope outerScope(outer);
  testing::ReadArgs({"-u", "--no-display"});
  ASSERT_FALSE(outer.installMode);
  ASSERT_EQ(&outer, &Options());
  ASSERT_TRUE(outer.noDisplay);
  {
    SetupOptions inner;
    const SettingsScope innerScope(inner);
    EXPECT_EQ(&inner, &Options());
    EXPECT_TRUE(Options().installMode);
    EXPECT_FALSE(CommandLineHas("u"));
    testing::ReadArgs({"-i", "--install-dlls", "C:\\Games\\Q"});
    EXPECT_TRUE(inner.installDlls);
    EXPECT_TRUE(CommandLineHas("i"));
  }
  // The inner command line is gone (and freed: the sanitizers would see a
  // leak), the outer one answers again.
  EXPECT_EQ(&outer, &Options());
  EXPECT_FALSE(Options().installMode);
  EXPECT_TRUE(CommandLineHas("u"));
  EXPECT_FALSE(CommandLineHas("i"));
  std::string dllPath;
  EXPECT_FALSE(CommandLineValue("install-dlls", dllPath));
  EXPECT_FALSE(outer.installDlls);
  EXPECT_TRUE(outer.noDisplay);
}

TEST(SettingsScope, WithoutAScopeTheDefaultsAnswer) {
  model::ModelPlatform os;
  {
    SetupOptions options;
    options.noDisplay = true;
    const SettingsScope scope(options);
    testing::ReadArgs({"-i"});
  }
  EXPECT_FALSE(Options().noDisplay);
  EXPECT_TRUE(Options().installMode);
  EXPECT_EQ(nullptr, parsedCommandLine);
  EXPECT_FALSE(CommandLineHas("i"));
}

}  // namespace
}  // namespace gw
