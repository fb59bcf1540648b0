#pragma once
// Process-level facilities: errors, the one clock, paths, tokens, processes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/Handle.h"

namespace gw {

// What one try to take a named mutex found.
enum class MutexTry {
  Taken,
  TakenAbandoned,  // its last owner ended without releasing it; it is ours now
  Busy,            // another process holds it
  Failed,
};

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

struct PrivilegeId {
  std::uint32_t low = 0;
  std::int32_t high = 0;
};

class SystemApi : public HandleCloser {
 public:
  virtual ~SystemApi() = default;

  // --- errors ---
  virtual std::uint32_t LastError() = 0;
  virtual void SetLastError(std::uint32_t code) = 0;
  // The system's text for an error code (FormatMessage); false when it has none.
  virtual bool SystemErrorText(std::uint32_t code, std::string& text) = 0;

  // --- the one clock: every wait of the program goes through here ---
  virtual std::uint32_t TickCount() = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;

  // --- machine and process facts ---
  // GetSystemDirectoryA; empty when it cannot be read.
  virtual std::string SystemDirectory() = 0;
  // The current user's application-data folder (CSIDL_APPDATA).
  virtual std::string AppDataDirectory() = 0;
  // Full path of the running program.
  virtual std::string ExecutablePath() = 0;
  virtual std::string OsDescription() = 0;
  // Local date and time in the default "%c" form.
  virtual std::string LocalDateTimeText() = 0;
  // Today's local date (GetLocalTime).
  virtual CalendarDate LocalDate() = 0;
  // IsWow64Process looked up by name: false when the function does not exist;
  // otherwise calls it and leaves isWow64 as the call left it.
  virtual bool QueryWow64(bool& isWow64) = 0;
  // Bytes from the system's cryptographic random source; false when it fails.
  virtual bool RandomBytes(void* buffer, std::size_t size) = 0;

  // --- text ---
  // WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS) with the used-default
  // flag: false when a character has no exact form in the ANSI code page,
  // so that nothing is ever turned into a different character.
  virtual bool WideToAnsi(const std::wstring& text, std::string& ansi) = 0;
  // MultiByteToWideChar(CP_ACP) of a narrow path or name (empty on failure).
  virtual std::wstring AnsiToWide(const std::string& text) = 0;
  // IsDBCSLeadByteEx(CP_ACP): the byte starts a two-byte character.
  virtual bool IsLeadByte(unsigned char byte) = 0;

  // --- named mutexes (one setup at a time) ---
  // CreateMutexA(NULL, FALSE, name), which opens it when it exists; empty
  // when it can be neither created nor opened.
  virtual MutexHandle OpenNamedMutex(const std::string& name) = 0;
  // WaitForSingleObject(mutex, 0): takes the mutex when nobody holds it.
  // Waiting is the caller's, through the one clock.
  virtual MutexTry TryTakeMutex(const MutexHandle& mutex) = 0;

  // --- tokens ---
  // AllocateAndInitializeSid(S-1-5-32-544) + CheckTokenMembership(NULL) + FreeSid.
  // False when the SID cannot be built or the check fails.
  virtual bool CheckAdministratorsMembership(bool& isMember) = 0;
  // OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY).
  virtual TokenHandle OpenProcessToken() = 0;
  virtual bool LookupPrivilege(const std::string& name, PrivilegeId& id) = 0;
  // AdjustTokenPrivileges with one entry enabled; LastError() tells NOT_ALL_ASSIGNED.
  virtual bool AdjustTokenPrivilege(const TokenHandle& token, const PrivilegeId& id) = 0;

  // --- processes ---
  // EnumProcesses into room for 1024 identifiers.
  virtual bool ListProcessIds(std::vector<std::uint32_t>& ids) = 0;
  // OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id).
  virtual ProcessHandle OpenProcess(std::uint32_t id) = 0;
  // EnumProcessModules (first module) + GetModuleBaseNameA.
  virtual bool FirstModuleBaseName(const ProcessHandle& process, std::string& name) = 0;
  // Ends a process at once (wxKill with wxSIGKILL, no children).
  virtual void KillProcess(std::uint32_t id) = 0;

  // The text on the console of whoever started the program, when there is
  // one: its standard error when it handed one down, else its console
  // (AttachConsole(ATTACH_PARENT_PROCESS)). False when there is none.
  virtual bool WriteToParentConsole(const std::string& text) = 0;

  // Ends the process with an exit code; never returns.
  [[noreturn]] virtual void ExitProcess(int code) = 0;
};

}  // namespace gw
