// The install page's side of its run, with the real install or uninstall
// run behind it: once per visit the wizard's title, the buttons held, the
// agreement and the hiding; an unattended wizard moves on once the run has
// finished.
#include "ui/InstallPageRun.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/InstallTranscript.h"
#include "tests/support/PageRunFixture.h"

namespace gw::testing {
namespace {

// Each test calls InstallPageIdle through the fixture's host and flags, and host.events records
// the host calls in order. The tests use it to check the order InstallPageIdle keeps: the title,
// then Next and Back held, then the agreement, then the run. The "next:on" and "back:on" events
// that follow come from the run, not from InstallPageIdle.
class InstallPageRunTest : public PageRunTest {};

// Interactive options, so the page is shown and neither noPrompts nor noDisplay is set. The run
// finishes within this one idle call, but Next is not pressed; that could only happen on a later
// idle event.
TEST_F(InstallPageRunTest, FirstInstallOnCleanSystem) {
  EXPECT_EQ(-1, Idle());

  // The agreement comes first; the page is cleared after it.
  EXPECT_EQ(kStart + kNoneFound + kExtracted + kCreated + kStarted + kFirewall + kFinished, host.view.Text());
  EXPECT_EQ(1, host.view.clears);
  EXPECT_EQ((std::vector<std::string>{"title", "next:off", "back:off", "agreement", "next:on", "back:on"}), host.events);
  EXPECT_EQ("Glintwatch Service Setup v0.993 Quillbarrow - Step 2 of 3 - Installing", host.title);
  EXPECT_TRUE(flags.runStarted);
  EXPECT_TRUE(flags.runFinished);
}

// ---- runs that stop with Back enabled ------------------------------------

struct StopCase {
  // Becomes the test's suffix through the name generator passed to INSTANTIATE_TEST_SUITE_P.
  const char* name;
  std::function<void(model::ModelPlatform&)> setup;
};

// Each setup breaks one step of the install in the model platform, so installRun does not succeed
// and runFinished stays false.
const StopCase kStops[] = {
    {"ServiceANotUnpacked", [](model::ModelPlatform& os) { os.files.lockedPaths.insert(kServiceAPath); }},
    {"AuthenticityFails", [](model::ModelPlatform& os) { os.trust.signatures.clear(); }},
    {"ServiceDoesNotStart", [](model::ModelPlatform& os) { os.core.FailCall("StartServiceA", 5); }},
};

class InstallPageStopTest : public PageRunTest, public ::testing::WithParamInterface<StopCase> {};

// The stopped run gives Back back but not Next, so there are exactly five events, with "back:on"
// last.
TEST_P(InstallPageStopTest, InteractiveRunStopsWithBackEnabled) {
  GetParam().setup(os);
  EXPECT_EQ(-1, Idle());
  EXPECT_EQ((std::vector<std::string>{"title", "next:off", "back:off", "agreement", "back:on"}), host.events);
  EXPECT_TRUE(flags.runStarted);
  EXPECT_FALSE(flags.runFinished);

  // Further idle events of the same visit do nothing; a new visit runs again.
  EXPECT_EQ(-1, Idle());
  // With runStarted still true, the second Idle returns before touching the host, so the count
  // stays at five. Clearing the flags, as OnRunPageShown does on a new visit, lets the next Idle
  // start over, with the title again at index 5.
  EXPECT_EQ(5u, host.events.size());
  flags = {};
  Idle();
  EXPECT_EQ("title", host.events.at(5));
}

INSTANTIATE_TEST_SUITE_P(Stops, InstallPageStopTest, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// ---- entry -----------------------------------------------------------------

TEST_F(InstallPageRunTest, FinishedRunAdvancesTheWizardOnlyWhenUnattended) {
  // presses is the expected answer of the finished-run branch: press Next when noDisplay is set,
  // or when noPrompts is set and the page is shown. For example, {true, false, false} is noPrompts
  // on a hidden page without noDisplay, so nothing is pressed.
  struct Case {
    bool noPrompts, noDisplay, shown, presses;
  } cases[] = {
      {false, false, true, false}, {true, false, true, true}, {true, false, false, false},
      {false, true, false, true},  {true, true, false, true},
  };
  for (const Case& c : cases) {
    options.noPrompts = c.noPrompts;
    options.noDisplay = c.noDisplay;
    host.shown = c.shown;
    host.events.clear();
    // Both flags set means the run has already finished, so only the first branch of
    // InstallPageIdle runs. No run starts in any case, which is why the view stays empty.
    flags = {true, true};
    EXPECT_EQ(-1, Idle());
    EXPECT_EQ(c.presses ? std::vector<std::string>{"press-next"} : std::vector<std::string>{}, host.events)
        << c.noPrompts << c.noDisplay << c.shown;
  }
  EXPECT_EQ("", host.view.Text());
}

// Covers both early returns in turn: first a hidden page, then a shown page whose run has already
// started. Neither reaches the host, the log or the registry.
TEST_F(InstallPageRunTest, HiddenPageOrStartedRunDoesNothing) {
  host.shown = false;
  Idle();
  flags = {true, false};
  host.shown = true;
  Idle();
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ("", host.view.Text());
  EXPECT_FALSE(os.registry.HasKey(kUninstallKeyPath));
}

// onPump re-enters InstallPageIdle as a nested idle event would during the run's pumps. Because
// runStarted is set before the run, each nested call returns at once, so the title is set once and
// the log matches a single run. More than 40 pumps shows the re-entry was really exercised.
TEST_F(InstallPageRunTest, IdleEventsDuringTheRunReturnAtOnce) {
  int nested = 0;
  os.ui.onPump = [&] {
    ++nested;
    InstallPageIdle(host, flags);
  };
  EXPECT_EQ(-1, Idle());
  EXPECT_GT(nested, 40);
  EXPECT_EQ(1, static_cast<int>(std::count(host.events.begin(), host.events.end(), "title")));
  EXPECT_EQ(kStart + kNoneFound + kExtracted + kCreated + kStarted + kFirewall + kFinished, host.view.Text());
}

struct EntryCase {
  const char* name;
  bool install;
  std::vector<const char*> args;
  std::string title;
  std::vector<std::string> firstEvents;
};

class InstallEntryTest : public PageRunTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(InstallEntryTest, TitleAgreementAndHiding) {
  const EntryCase& c = GetParam();
  ReadArgs(c.args);
  options.installMode = c.install;

  EXPECT_EQ(-1, Idle());
  EXPECT_EQ(c.title, host.title);
  EXPECT_EQ(c.firstEvents, std::vector<std::string>(host.events.begin(), host.events.begin() + c.firstEvents.size()));
  EXPECT_EQ(0u, host.view.Text().find("Checking user is Administrator"));
}

// The agreement is skipped only when it was accepted beforehand or the -u switch set
// options.uninstall. UninstallFromActionPage therefore still asks for it, since there only
// installMode is false. With --no-display, "hide" comes first because HideAll runs before the
// title is set.
INSTANTIATE_TEST_SUITE_P(
    Entries, InstallEntryTest,
    ::testing::Values(
        EntryCase{"InstallFromActionPage", true, {}, "Glintwatch Service Setup v0.993 Quillbarrow - Step 2 of 3 - Installing",
                  {"title", "next:off", "back:off", "agreement", "next:on"}},
        EntryCase{"InstallSwitch", true, {"-i"}, "Glintwatch Service Setup v0.993 Quillbarrow - Step 1 of 2 - Installing",
                  {"title", "next:off", "back:off", "agreement", "next:on"}},
        EntryCase{"InstallWithAcceptedAgreement", true, {"-i", "--i-accept-the-gw-eula"},
                  "Glintwatch Service Setup v0.993 Quillbarrow - Step 1 of 2 - Installing",
                  {"title", "next:off", "back:off", "next:on"}},
        EntryCase{"InstallWithoutDisplay", true, {"-i", "--no-display"},
                  "Glintwatch Service Setup v0.993 Quillbarrow - Step 1 of 2 - Installing",
                  {"hide", "title", "next:off", "back:off", "agreement", "next:on"}},
        EntryCase{"UninstallSwitch", false, {"-u"},
                  "Glintwatch Service Setup v0.993 Quillbarrow - Step 1 of 1 - Un-installing",
                  {"title", "next:off", "back:off", "next:on"}},
        EntryCase{"UninstallFromActionPage", false, {},
                  "Glintwatch Service Setup v0.993 Quillbarrow - Step 2 of 2 - Un-installing",
                  {"title", "next:off", "back:off", "agreement", "next:on"}}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// ---- uninstall ---------------------------------------------------------------

class UninstallPageRunTest : public PageRunTest {
 protected:
  UninstallPageRunTest() { PrepareUninstall(); }
};

// Started with -u, so no agreement is shown. With --no-prompts and a shown page, the following
// idle event presses Next.
TEST_F(UninstallPageRunTest, CommandLineUninstallOfRunningSuite) {
  UseCommandLine({"-u", "--no-prompts"});
  InstallSuite();
  EXPECT_EQ(-1, Idle());

  EXPECT_EQ(0u, host.view.Text().find("Checking user is Administrator"));
  EXPECT_NE(std::string::npos, host.view.Text().find("Finished!  "));
  EXPECT_EQ("Glintwatch Service Setup v0.993 Quillbarrow - Step 1 of 1 - Un-installing", host.title);
  // Started as the un-installer: no agreement.
  EXPECT_EQ((std::vector<std::string>{"title", "next:off", "back:off", "next:on", "back:on"}), host.events);
  EXPECT_TRUE(flags.runFinished);

  // Unattended: the next idle event moves the wizard on.
  EXPECT_EQ(-1, Idle());
  EXPECT_EQ("press-next", host.events.back());
}

// Neither noPrompts nor noDisplay is set, so the second Idle presses nothing and the last event is
// still the run's "back:on".
TEST_F(UninstallPageRunTest, NothingInstalledFromTheActionPage) {
  EXPECT_EQ(-1, Idle());
  EXPECT_EQ("Glintwatch Service Setup v0.993 Quillbarrow - Step 2 of 2 - Un-installing", host.title);
  EXPECT_EQ("agreement", host.events.at(3));
  EXPECT_TRUE(flags.runFinished);
  // Interactive: Next waits for a click.
  Idle();
  EXPECT_EQ("back:on", host.events.back());
}

}  // namespace
}  // namespace gw::testing
