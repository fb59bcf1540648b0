#include "app/StartUp.h"

#include <string>
#include <vector>

#include "common/ExitCodes.h"
#include "tests/support/ModelTest.h"

namespace gw::testing {
namespace {

const std::string kStartLines =
    "Starting Glintwatch Service Installer (v0.993) (Sun Dec 13 01:00:00 2026)\r\n"
    "  Windows 10 (build 19045), 64-bit edition 32-bit\r\n";
const std::string kIncluded = "  Glintwatch DLL Install Files Included";
const std::string kOtherRunsLog = "the other run's log\r\nChecking Glintwatch service status  ";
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
  // Restarted once the lock is ours, and saying why the run began late.
  EXPECT_EQ(kStartLines + "  Waited 43 seconds for another Glintwatch setup to finish\r\n" + kIncluded, LogFile());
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
  const std::uint32_t start = os.core.Now();

  EXPECT_EQ(kExitSetupBusy, ExitCodeOf([&] { BeginSetup(); }));
  // Five minutes on the one clock, then one line added to the other run's
  // log on a line of its own; nothing of it removed.
  EXPECT_GE(os.core.Now() - start, kSetupLockWaitMs);
  EXPECT_LT(os.core.Now() - start, kSetupLockWaitMs + kSetupLockPollMs + 1);
  EXPECT_EQ(kOtherRunsLog +
                "\r\nAnother Glintwatch setup was still running after 300 seconds; this setup ended without changing "
                "anything (exit code 9).\r\n",
            LogFile());
  EXPECT_EQ(c.noDisplay ? std::vector<std::string>{} : std::vector<std::string>{kBusyBox}, os.ui.BoxTexts());
  EXPECT_FALSE(Lock().ours);
}

INSTANTIATE_TEST_SUITE_P(Busy, StartUpBusyTest,
                         ::testing::Values(BusyCase{"HeldForEver", true, false, false},
                                           BusyCase{"HeldForEverWithoutDisplay", true, false, true},
                                           BusyCase{"MutexUnavailable", false, true, false}),
                         [](const ::testing::TestParamInfo<BusyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gw::testing
