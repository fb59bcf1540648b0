#pragma once
// Helpers of the Windows-side tests (*_wintest.cpp in platform/win32/ and
// tests/win32/), which run under Wine: scratch folders and child processes of
// the test program itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "platform/win32/WinHandle.h"

namespace gw::wintest {

using win32::UniqueFile;
using win32::UniqueKernelHandle;

// The test program started with "--gw-child=<name>" runs that body instead of
// the tests and ends with what it returns (tests/win32/WinTestMain.cpp): the
// other processes some tests need are copies of the test program itself.
constexpr const char* kChildSwitch = "--gw-child=";
using ChildBody = int (*)();
inline std::map<std::string, ChildBody>& ChildBodies() {
  static std::map<std::string, ChildBody> bodies;
  return bodies;
}
// For a namespace-scope constant of the file that holds the body.
inline bool RegisterChild(const std::string& name, ChildBody body) { return ChildBodies().emplace(name, body).second; }
// The command line that runs copy `exe` as child `name`.
inline std::string ChildCommandLine(const std::string& exe, const std::string& name) {
  return "\"" + exe + "\" " + kChildSwitch + name;
}

// Tells the child "process" started by StartChild what to do.
constexpr const char* kChildModeVariable = "GW_WINTEST_CHILD";

// Windows compares names without case; the tests compare them in lower case.
inline std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

inline std::string ExecutablePathOfTest() {
  char path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, length);
}

// A new empty folder under the temp folder; removed (with the files in it) at
// the end unless a test removed it already.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& label) {
    char temp[MAX_PATH];
    const DWORD length = ::GetTempPathA(sizeof temp, temp);
    std::string base(temp, length);
    if (!base.empty() && base.back() == '\\') base.pop_back();
    for (int n = 0;; ++n) {
      path = base + "\\gw-" + label + "-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(n);
      if (::CreateDirectoryA(path.c_str(), nullptr)) break;
      if (::GetLastError() != ERROR_ALREADY_EXISTS || n > 100) {
        ADD_FAILURE() << "cannot create a folder under " << base;
        break;
      }
    }
  }
  ~ScratchFolder() {
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        ::DeleteFileA((path + "\\" + found.cFileName).c_str());
      } while (::FindNextFileA(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryA(path.c_str());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string path;
};

// Starts `exe` (a copy of this test program) as the child "process" with the
// given mode; output goes nowhere.
inline UniqueKernelHandle StartChild(const std::string& exe, const std::string& mode, DWORD* processId = nullptr) {
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  UniqueFile nul(::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                               OPEN_EXISTING, 0, nullptr));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul.get();
  std::string commandLine = ChildCommandLine(exe, "process");
  PROCESS_INFORMATION started = {};
  ::SetEnvironmentVariableA(kChildModeVariable, mode.c_str());
  const BOOL ok = ::CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                   nullptr, &startup, &started);
  const DWORD error = ::GetLastError();
  ::SetEnvironmentVariableA(kChildModeVariable, nullptr);
  if (!ok) {
    ADD_FAILURE() << "CreateProcessA(" << exe << ") failed with " << error;
    return {};
  }
  ::CloseHandle(started.hThread);
  if (processId != nullptr) *processId = started.dwProcessId;
  return UniqueKernelHandle(started.hProcess);
}

// True when the process has ended within the time.
inline bool Ends(const UniqueKernelHandle& process, DWORD milliseconds) {
  return process && ::WaitForSingleObject(process.get(), milliseconds) == WAIT_OBJECT_0;
}

}  // namespace gw::wintest
