#include "app/StartUp.h"

#include <string>
#include <vector>

#include "common/ExitCodes.h"
#include "common/SetupLog.h"
#include "tests/support/ModelTest.h"
#include "tests/support/Transcript.h"

namespace gw::testing {
namespace {

const std::string kStartLines =
    "Starting Glintwatch Service Installer (v0.993) (Sun Dec 13 01:00:00 2026)\r\n"
    "  Windows 10 (build 19045), 64-bit edition 32-bit\r\n";
const std::string kIncluded = "  Glintwatch DLL Install Files Included";
const std::string kOtherRunsLog = "the other run's log\r\nChecking Glintwatch service status  ";
const std::string kEarlierLog = "C:\\windows\\system32\\LogFiles\\Glintwatch\\gwsvc.1.log";
const std::string kBusyBox =
    "  **ERROR:  Another Glintwatch setup is still running.  Please start this setup again once it has finished.";

class StartUpTest : public ModelTest {
 protected:
  StartUpTest() { os.files.AddFile("C:\\windows\\system32\\LogFiles\\Glintwatch\\gwsvc.log", kOtherRunsLog); }
  model::ModelMutex& Lock() { return os.system.mutexes[kSetupLockName]; }
};

TEST_F(StartUpTest, FreeLockRestartsTheLogAtOnce) {
  SetupLock lock = BeginSetup();
  EXPECT_TRUE(lock.held);
  EXPECT_TRUE(Lock().ours);
  EXPECT_EQ(kStartLines + kIncluded, LogFile());
  EXPECT_EQ(kOtherRunsLog, os.files.Contents(kEarlierLog)) << "the run before keeps its log";
  EXPECT_EQ(0u, os.core.totalSlept);
  // Held for as long as the handle is kept.
  lock.mutex.Close();
  EXPECT_FALSE(Lock().ours);
}

TEST_F(StartUpTest, SecondSetupWaitsWithoutTouchingTheFirstOnesLog) {
  const std::uint32_t start = os.core.Now();
  Lock().heldByOther = true;
  Lock().releasedAt = start + 42 * 1000 + 100;
  std::string logWhileWaiting;
  os.core.After(30 * 1000, [&] { logWhileWaiting = LogFile(); });

  SetupLock lock = BeginSetup();
  EXPECT_TRUE(lock.held);
  EXPECT_EQ(kOtherRunsLog, logWhileWaiting);
  // Restarted once the lock is ours, the start lines as always; why the run
  // began late follows the line that the run's first text ends.
  EXPECT_EQ(kStartLines + kIncluded, LogFile());
  AppendLog(nullptr, "Checking user is Administrator     OK\nChecking");
  EXPECT_EQ(kStartLines + kIncluded + "Checking user is Administrator     OK\r\n" +
                "  Waited 43 seconds for another Glintwatch setup to finish\r\nChecking",
            LogFile());
  EXPECT_LT(os.core.Now() - start, 42u * 1000 + 100 + kSetupLockPollMs + 1);
  EXPECT_TRUE(os.ui.boxes.empty());
}

TEST_F(StartUpTest, LockWhoseHolderWasKilledCountsAsTaken) {
  Lock().heldByOther = true;
  Lock().abandoned = true;
  Lock().releasedAt = 0;
  SetupLock lock = BeginSetup();
  EXPECT_TRUE(lock.held);
  EXPECT_EQ(kStartLines + kIncluded, LogFile());
}

struct BusyCase {
  const char* name;
  bool heldForEver;       // another process keeps the mutex
  bool mutexUnavailable;  // it can be neither created nor opened
  bool noDisplay;
};

class StartUpBusyTest : public StartUpTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(StartUpBusyTest, GivesUpAfterTheBoundedWait) {
  const BusyCase& c = GetParam();
  Lock().heldByOther = c.heldForEver;
  if (c.mutexUnavailable) os.core.FailCall("CreateMutexA", kErrorAccessDenied, -1);
  options.noDisplay = c.noDisplay;
  options.commandLine = "gwsvc.exe -u --no-display";
  const std::uint32_t start = os.core.Now();

  EXPECT_EQ(kExitSetupBusy, ExitCodeOf([&] { BeginSetup(); }));
  // Five minutes on the one clock; the other run's log is not touched.
  EXPECT_GE(os.core.Now() - start, kSetupLockWaitMs);
  EXPECT_LT(os.core.Now() - start, kSetupLockWaitMs + kSetupLockPollMs + 1);
  EXPECT_EQ(kOtherRunsLog, LogFile());
  EXPECT_EQ(c.noDisplay ? std::vector<std::string>{} : std::vector<std::string>{kBusyBox}, os.ui.BoxTexts());
  EXPECT_FALSE(Lock().ours);
}

INSTANTIATE_TEST_SUITE_P(Busy, StartUpBusyTest,
                         ::testing::Values(BusyCase{"HeldForEver", true, false, false},
                                           BusyCase{"HeldForEverWithoutDisplay", true, false, true},
                                           BusyCase{"MutexUnavailable", false, true, false}),
                         [](const ::testing::TestParamInfo<BusyCase>& info) { return std::string(info.param.name); });

// --- a command line refused under --no-display --------------------------------

struct RefusalCase {
  const char* name;
  std::vector<const char*> args;
  std::vector<std::string> logged;  // pieces of the text after the start lines, in order
};

class StartUpRefusalTest : public StartUpTest, public ::testing::WithParamInterface<RefusalCase> {};

// A deployment tool runs the setup with nobody at the screen: a box would
// hold it until the tool's own time-out. The reason goes to a log of the
// run's own (the earlier one kept) and to the starter's console instead.
TEST_P(StartUpRefusalTest, EndsWithTwoAndNoBox) {
  const RefusalCase& c = GetParam();
  std::vector<const char*> argv{"gwsvc.exe"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size() - 1);

  EXPECT_EQ(kExitUsage, ExitCodeOf([&] { ReadOptions(argc, const_cast<char**>(argv.data()), &EndRefusedWithoutDisplay); }));
  EXPECT_TRUE(os.ui.boxes.empty());
  const std::string log = LogFile();
  ASSERT_TRUE(log.rfind(kStartLines + kIncluded + "\r\n", 0) == 0) << log;
  std::size_t at = 0;
  for (const std::string& piece : c.logged) {
    at = log.find(piece, at);
    EXPECT_NE(std::string::npos, at) << "missing or out of order: " << piece << "\n" << log;
    if (at == std::string::npos) break;
  }
  EXPECT_TRUE(Contains(log, "--help")) << "the usage text";
  EXPECT_TRUE(EndsWith(log, "\r\n" + AsLog(ClosingLine(kExitUsage, "help, or a command line that cannot be run",
                                                         options.commandLine))));
  EXPECT_EQ(kOtherRunsLog, os.files.Contents(kEarlierLog));
  // The console gets what the log got between the start lines and the closing line.
  EXPECT_TRUE(Contains(log, os.system.parentConsole)) << os.system.parentConsole;
  EXPECT_TRUE(Contains(os.system.parentConsole, "--help"));
  EXPECT_FALSE(Lock().ours);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, StartUpRefusalTest,
    ::testing::Values(
        RefusalCase{"UnknownOption", {"-i", "--no-display", "--bogus"},
                    {"bogus", "  **ERROR: Error in command-line option specified.\r\n", "Usage"}},
        RefusalCase{"Help", {"--help", "--no-display"}, {"Usage"}},
        RefusalCase{"NoDisplayWithoutInstallOrUninstall", {"--no-display"},
                    {"  **ERROR:  You must specify install or un-install when using the no-display command-line switch."}},
        RefusalCase{"NoPromptsFirst", {"--no-prompts", "--no-display"},
                    {"  **ERROR:  You must specify install or un-install when using the no-prompts command-line switch."}},
        RefusalCase{"NamelessLongOption", {"-u", "--no-display", "--=x"},
                    {"  **ERROR: Error in command-line option specified.\r\n"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Without --no-display the boxes stay, and the log is not touched.
TEST_F(StartUpTest, RefusalWithDisplayShowsItsBoxesAndLeavesTheLog) {
  const char* argv[] = {"gwsvc.exe", "-i", "--bogus", nullptr};
  EXPECT_EQ(kExitUsage, ExitCodeOf([&] { ReadOptions(3, const_cast<char**>(argv), &EndRefusedWithoutDisplay); }));
  const std::vector<std::string> boxes = os.ui.BoxTexts();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("  **ERROR: Error in command-line option specified.\n", boxes[0]);
  EXPECT_TRUE(Contains(boxes[1], "--help"));
  EXPECT_EQ(kOtherRunsLog, LogFile());
  EXPECT_EQ("", os.system.parentConsole);
}

// A waiter that gives up at a given time, as a player pressing Cancel.
class GiveUpAt : public SetupLockWaiter {
 public:
  GiveUpAt(model::ModelPlatform& os, std::uint32_t at) : os_(os), at_(at) {}
  bool GiveUp(std::uint32_t waitedMs) override {
    ++calls;
    lastWaited = waitedMs;
    return os_.core.Now() >= at_;
  }
  int calls = 0;
  std::uint32_t lastWaited = 0;

 private:
  model::ModelPlatform& os_;
  std::uint32_t at_;
};

TEST_F(StartUpTest, CancelWhileWaitingEndsWithExitCode9AndTouchesNothing) {
  Lock().heldByOther = true;
  const std::uint32_t start = os.core.Now();
  GiveUpAt waiter(os, start + 10 * 1000);
  EXPECT_EQ(kExitSetupBusy, ExitCodeOf([&] { BeginSetup(&waiter); }));
  EXPECT_EQ(kOtherRunsLog, LogFile());
  // The player asked for it: no box.
  EXPECT_TRUE(os.ui.boxes.empty());
  EXPECT_FALSE(Lock().ours);
  EXPECT_GE(waiter.lastWaited, 10u * 1000);
  EXPECT_LT(os.core.Now() - start, 10u * 1000 + kSetupLockPollMs + 1);
}

TEST_F(StartUpTest, AFreeLockAsksTheWaiterNothing) {
  GiveUpAt waiter(os, 0);
  SetupLock lock = BeginSetup(&waiter);
  EXPECT_TRUE(lock.held);
  EXPECT_EQ(0, waiter.calls);
}

}  // namespace
}  // namespace gw::testing
