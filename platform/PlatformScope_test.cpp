// A model made while another is in use (a test's fresh machine inside a
// fixture's) gives the outer one back when it goes, and so does a platform
// put in use by hand for a block.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Platform.h"
#include "platform/model/ModelPlatform.h"

namespace gw {
namespace {

TEST(PlatformScope, EachScopeGivesBackWhatWasInUseBeforeIt) {
  model::ModelPlatform outer;
  outer.system.systemDirectory = "C:\\outer";
  {
    model::ModelPlatform inner;
    inner.system.systemDirectory = "C:\\inner";
    EXPECT_EQ(&inner.platform, &Os());
    {
      const PlatformScope again(outer.platform);
      EXPECT_EQ(&outer.platform, &Os());
    }
    EXPECT_EQ(&inner.platform, &Os());
  }
  // The outer model is in use again, not null (the process would stop) and
  // not the inner one's freed memory.
  EXPECT_EQ(&outer.platform, &Os());
  EXPECT_EQ("C:\\outer", Os().system.SystemDirectory());
}

TEST(PlatformScopeDeathTest, ScopesEndingOutOfOrderStopTheProcess) {
  EXPECT_DEATH(
      {
        auto first = std::make_unique<model::ModelPlatform>();
        auto second = std::make_unique<model::ModelPlatform>();
        first.reset();
      },
      "platform scopes ended out of order");
}

}  // namespace
}  // namespace gw
