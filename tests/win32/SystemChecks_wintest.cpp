// The system checks (support/SystemChecks) against Windows, run under Wine:
// always elevated, every privilege held. Child processes are copies of the
// test program run as the child "process" of platform/win32/System_wintest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinTestSupport.h"
#include "support/SystemChecks.h"

namespace gw {
namespace {

using namespace win32;
using namespace wintest;

// Checks the system checks against what Windows reports directly: WOW64 status, Administrators
// membership, the five setup privileges read back from the process token, finding a process by its
// module name, and ending every process whose name matches. Each test holds the Win32 platform and
// its SystemApi through the fixture and compares the free check functions with the raw API
// answers.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

class Win32SystemChecks : public ::testing::Test {
 protected:
  // Keeps the Win32 platform in place for the whole of each test, so the free check functions
  // called below work against Windows.
  PlatformScope platform{Win32Platform()};
  SystemApi& system = Win32SystemApi();
};

TEST_F(Win32SystemChecks, Wow64MatchesTheSystem) {
  bool isWow64 = false;
  ASSERT_TRUE(system.QueryWow64(isWow64)) << "IsWow64Process exists";
  const char* expected = std::getenv("GW_EXPECT_WOW64");
  // Whether this process runs under WOW64 depends on the system and the build, which only the
  // runner knows; "1" means WOW64 and any other value means not.
  if (expected == nullptr) GTEST_SKIP() << "GW_EXPECT_WOW64 (0 or 1) tells what this system is";
  EXPECT_EQ(std::string(expected) == "1", isWow64);
  EXPECT_EQ(isWow64 ? 1 : 0, IsWow64());
}

TEST_F(Win32SystemChecks, RunsAsAdministrator) {
  bool member = false;
  ASSERT_TRUE(system.CheckAdministratorsMembership(member));
  EXPECT_TRUE(member);
  EXPECT_EQ(1, IsUserAdmin());
}

TEST_F(Win32SystemChecks, EnablesTheFiveSetupPrivileges) {
  // One byte more than the 1024 passed, and zeroed, so the text stays terminated even if the call
  // fills all 1024.
  char errorText[1025] = {};
  EXPECT_EQ(1, EnableSetupPrivileges(errorText, 1024));
  EXPECT_STREQ("", errorText);

  // Read the token back: each privilege must now be enabled in it.
  HANDLE raw = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw));
  UniqueKernelHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenPrivileges, nullptr, 0, &size);
  std::vector<char> buffer(size);
  ASSERT_TRUE(::GetTokenInformation(token.get(), TokenPrivileges, buffer.data(), size, &size));
  const auto* held = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  for (const char* name : {"SeDebugPrivilege", "SeLoadDriverPrivilege", "SeSecurityPrivilege",
                           "SeProfileSingleProcessPrivilege", "SeSystemEnvironmentPrivilege"}) {
    PrivilegeId id;
    ASSERT_TRUE(system.LookupPrivilege(name, id)) << name;
    bool enabled = false;
    // The token lists LUIDs rather than names, so each name is looked up and matched on both
    // halves; a privilege missing from the token leaves `enabled` false.
    for (DWORD i = 0; i < held->PrivilegeCount; ++i) {
      const LUID_AND_ATTRIBUTES& entry = held->Privileges[i];
      if (entry.Luid.LowPart == id.low && entry.Luid.HighPart == id.high)
        enabled = (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    EXPECT_TRUE(enabled) << name;
  }
}

TEST_F(Win32SystemChecks, FindsItsOwnProcessByModuleName) {
  std::vector<std::uint32_t> ids;
  ASSERT_TRUE(system.ListProcessIds(ids));
  ASSERT_NE(ids.end(), std::find(ids.begin(), ids.end(), ::GetCurrentProcessId()));

  ProcessHandle self = system.OpenProcess(::GetCurrentProcessId());
  ASSERT_TRUE(self);
  std::string name;
  ASSERT_TRUE(system.FirstModuleBaseName(self, name));
  const std::string exeName = BaseName(system.ExecutablePath());
  EXPECT_EQ(Lower(exeName), Lower(name));

  // By the beginning of the name, in any case.
  std::string prefix = exeName.substr(0, exeName.size() - 6);
  // The prefix drops ".exe" and two more characters (for a 12-character "abcdefgh.exe" it keeps
  // "abcdef") and is upper-cased, so the match must be by prefix and ignore case.
  std::transform(prefix.begin(), prefix.end(), prefix.begin(), [](unsigned char c) { return std::toupper(c); });
  EXPECT_EQ(1, IsProcessRunning(prefix.c_str())) << prefix;
  // A name longer than the module's must not match.
  EXPECT_EQ(0, IsProcessRunning((exeName + "x").c_str()));
}

TEST_F(Win32SystemChecks, KillProcessByNameEndsEveryMatch) {
  ScratchFolder folder("kill");
  // The two names differ in case, so the single kill below must match both by prefix, ignoring
  // case.
  const std::string copies[] = {folder.path + "\\GwKillMe1.exe", folder.path + "\\gwkillme2.exe"};
  UniqueKernelHandle children[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Win32FileSystemApi().CopyFileTo(ExecutablePathOfTest(), copies[i]));
    children[i] = StartChild(copies[i], "sleep");
    ASSERT_TRUE(children[i]);
  }
  // A new process shows its module name once the loader has run.
  for (int wait = 0; wait < 100 && !IsProcessRunning("gwkillme2"); ++wait) ::Sleep(100);
  for (int wait = 0; wait < 100 && !IsProcessRunning("gwkillme1"); ++wait) ::Sleep(100);
  // The shared prefix, upper-cased, finds the running copies.
  ASSERT_EQ(1, IsProcessRunning("GWKILLME"));

  KillProcessByName("GwKillMe");
  EXPECT_TRUE(Ends(children[0], 10000));
  EXPECT_TRUE(Ends(children[1], 10000));
  // The handles are closed before the last check so the ended processes no longer stay open
  // through this test.
  for (auto& child : children) child.reset();
  EXPECT_EQ(0, IsProcessRunning("GwKillMe"));
}

}  // namespace
}  // namespace gw
