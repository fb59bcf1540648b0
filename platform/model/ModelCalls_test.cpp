/*
 * Checks that the catalogue lists each name once and that ModelCore throws for unlisted names and
 * for calls that only record themselves. It also checks that a ModelCore destroyed with armed
 * failures still owed hands exactly those to the static report hook.
 */
#include "platform/model/ModelCalls.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "platform/model/ModelCore.h"

namespace gw::model {
namespace {

TEST(ModelCallsTest, EachNameIsListedOnce) {
  std::set<std::string_view> seen;
  for (const ModelCall& call : ModelCalls()) EXPECT_TRUE(seen.insert(call.name).second) << call.name;
}

TEST(ModelCallsTest, FailCallRefusesWhatCannotFail) {
  struct Case {
    const char* call;
    const char* why;
  };
  // Each case covers a different refusal: an unknown name, a listed name in other letters, a split
  // call by its bare name, and a Recorded call.
  const Case cases[] = {
      {"OpenServiceW", "a call the model does not make"},
      {"openservicea", "a listed name in other letters"},
      {"CreateFileA", "a split call by its bare name"},
      {"Sleep", "a call that only records itself"},
  };
  for (const Case& c : cases) {
    ModelCore core;
    EXPECT_THROW(core.FailCall(c.call, 5), std::invalid_argument) << c.why;
    // Asking about a listed call shows that the throwing FailCall left no injection behind.
    EXPECT_FALSE(core.ShouldFail("OpenServiceA")) << c.why << ": nothing was armed";
  }
}

TEST(ModelCallsTest, CountingAnUnlistedNameIsRefused) {
  ModelCore core;
  EXPECT_THROW(core.CountCalls("OpenServiceW"), std::invalid_argument);
  EXPECT_THROW(core.ShouldFail("OpenServiceW"), std::invalid_argument);
  EXPECT_EQ(0, core.CountCalls("OpenServiceA"));
}

std::string reported;
void Remember(const std::string& pending) { reported += pending; }

TEST(ModelCallsTest, AModelEndingWithAFailureNotReachedSaysWhich) {
  reported.clear();
  // The hook is shared by every ModelCore, so the previous one is saved here and put back once
  // both models are gone.
  const ModelCore::UnreachedReport before = ModelCore::SetUnreachedReport(Remember);
  {
    ModelCore core;
    core.FailCall("OpenServiceA", 5, 2);
    core.FailCall("DeleteService", 5);
    core.FailCall("StartServiceA", 5, -1);  // fails for good: never owed
    EXPECT_TRUE(core.ShouldFail("OpenServiceA"));
    EXPECT_TRUE(core.ShouldFail("DeleteService"));
  }
  const std::string oneLeft = reported;
  reported.clear();
  {
    ModelCore core;
    core.FailCall("DeleteService", 5);
    EXPECT_TRUE(core.ShouldFail("DeleteService"));
  }
  const std::string noneLeft = reported;
  ModelCore::SetUnreachedReport(before);
  // OpenServiceA was asked to fail twice and was reached once, which leaves "1 of 2"; the
  // permanent StartServiceA failure is never counted as owed.
  EXPECT_EQ("OpenServiceA (1 of 2)\n", oneLeft);
  EXPECT_EQ("", noneLeft);
}

}  // namespace
}  // namespace gw::model
