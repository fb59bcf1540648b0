// Stand-in runs of a scope inside another's: the outer ones are back when the
// inner scope ends, and the real runs once no scope is left.
#include "ui/RunHooks.h"

#include <gtest/gtest.h>

#include "tests/support/FakeTestHost.h"

namespace gw::testing {
namespace {

TEST(RunsScope, AnInnerScopeGivesTheOuterRunsBack) {
  const RunHooks* real = &Runs();
  int outerRuns = 0;
  int innerRuns = 0;
  FakeTestHost host;
  {
    RunHooks outer;
    outer.serviceTests = [&](TestRunHost&) { ++outerRuns; };
    const RunsScope outerScope(outer);
    {
      RunHooks inner;
      inner.serviceTests = [&](TestRunHost&) { ++innerRuns; };
      const RunsScope innerScope(inner);
      Runs().serviceTests(host);
    }
    Runs().serviceTests(host);
  }
  EXPECT_EQ(1, outerRuns);
  EXPECT_EQ(1, innerRuns);
  EXPECT_EQ(real, &Runs());
}

}  // namespace
}  // namespace gw::testing
