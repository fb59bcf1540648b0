// The process-level facilities on Windows (run under Wine: always elevated,
// every privilege held). The system checks built on them are tested in
// tests/win32/SystemChecks_wintest.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Platform.h"
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinTestSupport.h"

namespace gw {
namespace {

using namespace win32;
using namespace wintest;

// The body of the child processes that the tests start (those of
// tests/win32/SystemChecks_wintest.cpp too), by the mode in kChildModeVariable:
//   sleep                 waits a minute (to be killed)
//   exit:<code>:<file>    leaves unflushed text in <file>, ends with <code>
int RunChildProcess() {
  const char* mode = std::getenv(kChildModeVariable);
  const std::string text = mode != nullptr ? mode : "";
  if (text == "sleep") {
    ::Sleep(60000);
    return 0;
  }
  if (text.rfind("exit:", 0) == 0) {
    const std::size_t cut = text.find(':', 5);
    FILE* file = std::fopen(text.substr(cut + 1).c_str(), "w");
    if (file != nullptr) std::fputs("left in the buffer", file);
    Win32SystemApi().ExitProcess(std::atoi(text.substr(5, cut - 5).c_str()));
  }
  return 99;
}
const bool childProcessRegistered = RegisterChild("process", RunChildProcess);

class Win32System : public ::testing::Test {
 protected:
  SystemApi& system = Win32SystemApi();
};

TEST_F(Win32System, LastErrorIsTheThreads) {
  system.SetLastError(1234);
  EXPECT_EQ(1234u, ::GetLastError());
  ::SetLastError(kErrorServiceDoesNotExist);
  EXPECT_EQ(kErrorServiceDoesNotExist, system.LastError());
}

TEST_F(Win32System, ExplainsErrorCodesInTheSystemsWords) {
  for (std::uint32_t code : {kErrorFileNotFound, kErrorAccessDenied, kErrorServiceDoesNotExist}) {
    std::string text;
    ASSERT_TRUE(system.SystemErrorText(code, text)) << code;
    EXPECT_GT(text.size(), 2u) << code;
    EXPECT_EQ("\r\n", text.substr(text.size() - 2)) << code << ": the system's texts end with a line end";
  }
  std::string text = "unchanged";
  EXPECT_FALSE(system.SystemErrorText(0x2000FFFF, text)) << "a code with no text";
  EXPECT_EQ("unchanged", text);
}

TEST_F(Win32System, ClockAndSleep) {
  const std::uint32_t before = system.TickCount();
  system.Sleep(120);
  const std::uint32_t slept = system.TickCount() - before;
  EXPECT_GE(slept, 100u);
  EXPECT_LT(slept, 5000u);
}

TEST_F(Win32System, MachineAndProcessFacts) {
  const std::string systemDirectory = system.SystemDirectory();
  EXPECT_EQ("c:\\windows\\system32", Lower(systemDirectory)) << "what a 32-bit program is shown";
  EXPECT_TRUE(Win32FileSystemApi().DirExists(systemDirectory));

  const std::string appData = system.AppDataDirectory();
  EXPECT_NE(std::string::npos, Lower(appData).find("appdata\\roaming")) << appData;
  EXPECT_TRUE(Win32FileSystemApi().DirExists(appData)) << appData;

  EXPECT_EQ(ExecutablePathOfTest(), system.ExecutablePath());
  EXPECT_NE(std::string::npos, system.OsDescription().find("Windows")) << system.OsDescription();
  EXPECT_FALSE(system.LocalDateTimeText().empty());
  const CalendarDate today = system.LocalDate();
  EXPECT_GE(today.year, 2024);
  EXPECT_TRUE(today.month >= 1 && today.month <= 12) << today.month;
  EXPECT_TRUE(today.day >= 1 && today.day <= 31) << today.day;
}

TEST_F(Win32System, UnknownPrivilegeCannotBeLookedUp) {
  PrivilegeId id;
  EXPECT_FALSE(system.LookupPrivilege("SeNoSuchPrivilege", id));
  EXPECT_EQ(1313u, system.LastError()) << "ERROR_NO_SUCH_PRIVILEGE";
}

TEST_F(Win32System, KillProcessEndsAChild) {
  DWORD id = 0;
  UniqueKernelHandle child = StartChild(ExecutablePathOfTest(), "sleep", &id);
  ASSERT_TRUE(child);
  EXPECT_FALSE(Ends(child, 200)) << "the child waits to be killed";
  system.KillProcess(id);
  EXPECT_TRUE(Ends(child, 10000));
}

TEST_F(Win32System, ExitProcessEndsWithTheCodeAndKeepsBufferedText) {
  ScratchFolder folder("exit");
  const std::string file = folder.path + "\\buffered.txt";
  UniqueKernelHandle child = StartChild(ExecutablePathOfTest(), "exit:7:" + file);
  ASSERT_TRUE(child);
  ASSERT_TRUE(Ends(child, 20000));
  DWORD code = 0;
  ASSERT_TRUE(::GetExitCodeProcess(child.get(), &code));
  EXPECT_EQ(7u, code);
  std::string contents;
  EXPECT_TRUE(ReadWholeFile(Win32FileSystemApi(), file, contents));
  EXPECT_EQ("left in the buffer", contents);
}

// A clean-up call that fails sets its own error; the error of the call that
// went wrong before must survive it.
struct FailingCloseTraits {
  using Type = int;
  static Type Invalid() { return 0; }
  static void Close(Type) { ::SetLastError(ERROR_INVALID_HANDLE); }
};

TEST(Win32Handles, ClosingKeepsTheLastError) {
  UniqueWinHandle<FailingCloseTraits> owned(1);
  ::SetLastError(kErrorServiceMarkedForDelete);
  owned.reset();
  EXPECT_EQ(kErrorServiceMarkedForDelete, ::GetLastError());

  // CloseHandle on a value that is no handle fails with ERROR_INVALID_HANDLE.
  ProcessHandle bogus(0x7FF0, &Win32SystemApi());
  ::SetLastError(kErrorServiceExists);
  bogus.Close();
  EXPECT_EQ(kErrorServiceExists, ::GetLastError());
}


// Arguments: what the prefix's ANSI code page (1252) holds exactly, and
// nothing turned into a look-alike.
TEST_F(Win32System, WideToAnsiTakesOnlyWhatTheCodePageHolds) {
  ASSERT_EQ(1252u, ::GetACP()) << "the prefix's ANSI code page";
  const struct {
    std::wstring wide;
    bool held;
    std::string ansi;
  } cases[] = {
      {L"C:\\Spiele\\Gr\u00F6\u00DFe", true, "C:\\Spiele\\Gr\xF6\xDF" "e"},
      {L"\u20AC", true, "\x80"},
      {L"", true, ""},
      {L"C:\\\u6E38\u620F", false, ""},
      {L"\u03A9mega", false, ""},  // a best fit would give "Omega"
  };
  for (const auto& c : cases) {
    std::string ansi = "unchanged";
    EXPECT_EQ(c.held, system.WideToAnsi(c.wide, ansi)) << c.ansi;
    if (c.held) {
      EXPECT_EQ(c.ansi, ansi);
    }
  }
}

TEST(Win32AnsiToWide, ConvertsTheWholeString) {
  EXPECT_EQ(L"C:\\windows\\system32\\GlntWchA.exe", Win32AnsiToWide("C:\\windows\\system32\\GlntWchA.exe"));
  EXPECT_EQ(L"", Win32AnsiToWide(""));
  EXPECT_EQ(L"GlntWchB", Win32SystemApi().AnsiToWide("GlntWchB"));
  std::string longPath(2000, 'a');
  EXPECT_EQ(std::wstring(2000, L'a'), Win32AnsiToWide(longPath));
}

struct MutexProbe {
  SystemApi* system;
  std::string name;
  MutexTry found;
};

// Opens the mutex and tries it; ends holding it when it took it.
DWORD WINAPI TryFromAnotherThread(void* data) {
  auto* probe = static_cast<MutexProbe*>(data);
  MutexHandle other = probe->system->OpenNamedMutex(probe->name);
  probe->found = other ? probe->system->TryTakeMutex(other) : MutexTry::Failed;
  return 0;
}

// The setup lock: free, held by another holder, and left behind by a
// thread that ended holding it.
TEST_F(Win32System, NamedMutexIsTakenBusyOrAbandoned) {
  const std::string name = "Global\\GlintwatchSetupTest" + std::to_string(::GetCurrentProcessId());
  MutexHandle first = system.OpenNamedMutex(name);
  ASSERT_TRUE(first);
  EXPECT_EQ(MutexTry::Taken, system.TryTakeMutex(first));

  // Another thread (as another process would) finds it busy.
  MutexProbe probe{&system, name, MutexTry::Failed};
  HANDLE thread = ::CreateThread(nullptr, 0, TryFromAnotherThread, &probe, 0, nullptr);
  ASSERT_NE(nullptr, thread);
  ::WaitForSingleObject(thread, 10000);
  ::CloseHandle(thread);
  EXPECT_EQ(MutexTry::Busy, probe.found);

  // Released here, taken there, and that thread ends without releasing it.
  ASSERT_TRUE(::ReleaseMutex(reinterpret_cast<HANDLE>(first.get())));
  thread = ::CreateThread(nullptr, 0, TryFromAnotherThread, &probe, 0, nullptr);
  ASSERT_NE(nullptr, thread);
  ::WaitForSingleObject(thread, 10000);
  ::CloseHandle(thread);
  EXPECT_EQ(MutexTry::Taken, probe.found);
  EXPECT_EQ(MutexTry::TakenAbandoned, system.TryTakeMutex(first));
}

}  // namespace
}  // namespace gw
