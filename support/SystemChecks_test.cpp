#include "support/SystemChecks.h"

#include <cstring>

#include "tests/support/ModelTest.h"

namespace gw::testing {
namespace {

class SystemChecksTest : public ModelTest {};

TEST_F(SystemChecksTest, AdministratorMembership) {
  EXPECT_EQ(1, IsUserAdmin());
  os.system.administrator = false;
  EXPECT_EQ(0, IsUserAdmin());
  os.system.administrator = true;
  os.core.FailCall("CheckTokenMembership", 5);
  EXPECT_EQ(0, IsUserAdmin());
  os.core.FailCall("AllocateAndInitializeSid", 8);
  EXPECT_EQ(0, IsUserAdmin());
}

TEST_F(SystemChecksTest, AllPrivilegesHeldGivesOneAndEmptyText) {
  char text[1025] = {};
  std::memset(text, 'x', 10);
  EXPECT_EQ(1, EnableSetupPrivileges(text, 1024));
  EXPECT_STREQ("", text);
  EXPECT_EQ(5u, os.system.enabledPrivileges.size());
  EXPECT_EQ(0, os.system.openTokens);
}

TEST_F(SystemChecksTest, SizeBelowOneLeavesTheBufferUntouched) {
  char text[8] = "keepme";
  EXPECT_EQ(0, EnableSetupPrivileges(text, 0));
  EXPECT_STREQ("keepme", text);
  EXPECT_EQ(0, os.core.CountCalls("OpenProcessToken"));
}

TEST_F(SystemChecksTest, MissingPrivilegeStopsTheWalkWithItsMessage) {
  os.system.heldPrivileges.erase("SeLoadDriverPrivilege");
  char text[1025] = {};
  EXPECT_EQ(0, EnableSetupPrivileges(text, 1024));
  EXPECT_STREQ("Could not enable SeLoadDriverPrivilege", text);
  EXPECT_EQ(std::set<std::string>{"SeDebugPrivilege"}, os.system.enabledPrivileges);
  EXPECT_EQ(2, os.core.CountCalls("AdjustTokenPrivileges"));
}

TEST_F(SystemChecksTest, MessageIsCutAtTheGivenSize) {
  os.system.heldPrivileges.clear();
  char text[11] = {};
  EXPECT_EQ(0, EnableSetupPrivileges(text, 10));
  EXPECT_STREQ("Could not ", text);
}

TEST_F(SystemChecksTest, SilentFailuresOfTheWalk) {
  struct Case {
    const char* call;
    int expected;
    int adjustCalls;
  } cases[] = {
      {"OpenProcessToken", 0, 0},
      {"LookupPrivilegeValueA", 0, 0},
      {"AdjustTokenPrivileges", 1, 5},  // a failing call is passed over
  };
  for (const auto& c : cases) {
    model::ModelPlatform fresh;
    fresh.core.FailCall(c.call, 5);
    char text[1025] = {};
    EXPECT_EQ(c.expected, EnableSetupPrivileges(text, 1024)) << c.call;
    EXPECT_STREQ("", text) << c.call;
    EXPECT_EQ(c.adjustCalls, fresh.core.CountCalls("AdjustTokenPrivileges")) << c.call;
  }
}

TEST_F(SystemChecksTest, Wow64) {
  EXPECT_EQ(0, IsWow64());
  os.system.wow64 = true;
  EXPECT_EQ(1, IsWow64());
  os.core.FailCall("IsWow64Process", 5);
  EXPECT_EQ(0, IsWow64());
  os.system.wow64FunctionExists = false;
  EXPECT_EQ(0, IsWow64());
}

TEST_F(SystemChecksTest, ProcessNamesMatchByPrefixIgnoringCase) {
  os.core.StartProcess("explorer.exe");
  EXPECT_EQ(0, IsProcessRunning("GlntWchA"));
  os.core.StartProcess("glntwcha.EXE");
  EXPECT_EQ(1, IsProcessRunning("GlntWchA"));
  os.core.processes.clear();
  os.core.StartProcess("GlntWchAx.exe");
  EXPECT_EQ(1, IsProcessRunning("GlntWchA"));
  EXPECT_EQ(0, IsProcessRunning("GlntWchAxy.exe"));
}

TEST_F(SystemChecksTest, UnreadableOrUnopenableProcessesAreSkipped) {
  std::uint32_t hidden = os.core.StartProcess("GlntWchA.exe");
  os.core.FindProcess(hidden)->canOpen = false;
  EXPECT_EQ(0, IsProcessRunning("GlntWchA"));
  os.core.FindProcess(hidden)->canOpen = true;
  os.core.FindProcess(hidden)->nameReadable = false;  // compared as "<unknown>"
  EXPECT_EQ(0, IsProcessRunning("GlntWchA"));
  os.core.FailCall("EnumProcesses", 5);
  os.core.FindProcess(hidden)->nameReadable = true;
  EXPECT_EQ(0, IsProcessRunning("GlntWchA"));
}

TEST_F(SystemChecksTest, KillEndsEveryMatchingProcess) {
  os.core.StartProcess("GlntWchB.exe");
  os.core.StartProcess("notepad.exe");
  os.core.StartProcess("GLNTWCHB.EXE");
  KillProcessByName("GlntWchB");
  EXPECT_EQ(2u, os.core.killed.size());
  ASSERT_EQ(1u, os.core.processes.size());
  EXPECT_EQ("notepad.exe", os.core.processes[0].moduleName);
}

}  // namespace
}  // namespace gw::testing
