// Process-level facilities on Windows: errors, the clock, paths, the token
// and the process list.
// Windows' headers first, so that their macros are undone before anything
// else (the toolkit included) can see them.
#include "platform/win32/WinHandle.h"

#include <ntsecapi.h>  // RtlGenRandom (advapi32's SystemFunction036)

#include <wx/datetime.h>
#include <wx/string.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/win32/Win32Facilities.h"

#ifndef WC_ERR_INVALID_CHARS
// Supplies the flag when the headers do not define it, because WideToAnsi passes it for a UTF-8
// ANSI code page.
#define WC_ERR_INVALID_CHARS 0x80
#endif

namespace gw {

namespace {

using namespace win32;

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
// Looked up again on every call; the value never changes within a process.
IsWow64ProcessFn isWow64Process = nullptr;

// Converts through the C runtime locale's multibyte encoding, as wxConvLibc selects.
std::string Narrow(const wxString& text) { return std::string(text.mb_str(wxConvLibc)); }

// Writes at most 65536 bytes (1 << 16) per call and advances by what was actually written. A
// failed call or a zero-byte write returns false instead of looping forever; 150000 bytes go out
// as 65536, 65536 and 18928.
bool WriteAll(HANDLE target, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 16));
    if (!::WriteFile(target, text.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

class Win32System final : public SystemApi {
 public:
  // Pass-throughs to the calling thread's last-error value.
  std::uint32_t LastError() override { return ::GetLastError(); }
  void SetLastError(std::uint32_t code) override { ::SetLastError(code); }

  // The system allocates the buffer, and UniqueLocalMemory takes it before any check so that it is
  // freed on every path. text is only changed on success and keeps the message exactly as the
  // system formatted it.
  bool SystemErrorText(std::uint32_t code, std::string& text) override {
    char* buffer = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    UniqueLocalMemory owned(buffer);
    if (length == 0 || buffer == nullptr) return false;
    text.assign(buffer, length);
    return true;
  }

  // Milliseconds since boot in 32 bits. It wraps about every 49.7 days, so only differences
  // between readings are meaningful.
  std::uint32_t TickCount() override { return ::GetTickCount(); }
  void Sleep(std::uint32_t milliseconds) override { ::Sleep(milliseconds); }

  // A length of zero is a failure, and one at or above the buffer size means the path did not fit.
  // Both give an empty string.
  std::string SystemDirectory() override {
    char buffer[1024];
    const UINT length = ::GetSystemDirectoryA(buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return {};
    return std::string(buffer, length);
  }

  // The current user's application data folder. On failure the result is an empty string.
  std::string AppDataDirectory() override {
    char buffer[MAX_PATH];
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
    return buffer;
  }

  // A truncated path comes back with a length equal to the buffer size, so the buffer doubles from
  // MAX_PATH (260, 520, 1040, …) until the length is smaller. A zero length gives an empty string.
  std::string ExecutablePath() override {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
      const DWORD length = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0) return {};
      if (length < buffer.size()) return std::string(buffer.data(), length);
      buffer.resize(buffer.size() * 2);  // cut short: try a bigger buffer
    }
  }

  std::string OsDescription() override { return Narrow(wxGetOsDescription()); }
  // "%c" is the locale's own date-and-time form, so the text varies with the user's settings.
  std::string LocalDateTimeText() override { return Narrow(wxDateTime::Now().Format("%c")); }

  // Local wall-clock date rather than UTC.
  CalendarDate LocalDate() override {
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
  }

  // Returns false only when kernel32 has no IsWow64Process, and then isWow64 is untouched.
  // Otherwise the incoming value seeds the flag, so a failing call still returns true with the
  // caller's earlier value.
  bool QueryWow64(bool& isWow64) override {
    // Through void(*)(): GetProcAddress's FARPROC has no arguments of its own.
    isWow64Process = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("kernel32"), "IsWow64Process")));
    if (isWow64Process == nullptr) return false;
    BOOL flag = isWow64 ? TRUE : FALSE;
    isWow64Process(::GetCurrentProcess(), &flag);  // a failing call leaves the flag alone
    isWow64 = flag != FALSE;
    return true;
  }

  // The size is narrowed to ULONG. The result says whether the system filled the buffer.
  bool RandomBytes(void* buffer, std::size_t size) override {
    return ::RtlGenRandom(buffer, static_cast<ULONG>(size)) != FALSE;
  }

  std::wstring AnsiToWide(const std::string& text) override { return Win32AnsiToWide(text); }
  // Tells whether the byte starts a two-byte character in the current ANSI code page.
  bool IsLeadByte(unsigned char byte) override { return ::IsDBCSLeadByteEx(CP_ACP, byte) != FALSE; }

  // The first call measures and the second converts. A substituted default character or a length
  // mismatch returns false and leaves ansi unchanged. Empty input is handled first because
  // WideCharToMultiByte treats a zero length as an error.
  bool WideToAnsi(const std::wstring& text, std::string& ansi) override {
    if (text.empty()) {
      ansi.clear();
      return true;
    }
    const int length = static_cast<int>(text.size());
    // A UTF-8 ANSI code page holds every character but takes neither the
    // best-fit flag nor the used-default flag; it refuses broken pairs itself.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultFlag = utf8 ? nullptr : &usedDefault;
    const int size = ::WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, usedDefaultFlag);
    // On a non-UTF-8 code page, usedDefault means some character had no exact mapping, and that is
    // refused rather than replaced.
    if (size <= 0 || usedDefault) return false;
    std::string out(static_cast<std::size_t>(size), '\0');
    if (::WideCharToMultiByte(CP_ACP, flags, text.data(), length, &out[0], size, nullptr, usedDefaultFlag) != size ||
        usedDefault)
      return false;
    ansi = std::move(out);
    return true;
  }

  // Creates the named mutex or opens the existing one without taking it; TryTakeMutex does the
  // taking. A null result gives an empty handle.
  MutexHandle OpenNamedMutex(const std::string& name) override {
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) return {};
    return MutexHandle(ToRaw(mutex), this);
  }

  // A zero timeout means this never waits. TakenAbandoned still leaves this thread as the owner,
  // because the previous owner ended while holding the mutex.
  MutexTry TryTakeMutex(const MutexHandle& mutex) override {
    switch (::WaitForSingleObject(FromRaw<HANDLE>(mutex.get()), 0)) {
      case WAIT_OBJECT_0: return MutexTry::Taken;
      case WAIT_ABANDONED: return MutexTry::TakenAbandoned;
      case WAIT_TIMEOUT: return MutexTry::Busy;
      default: return MutexTry::Failed;
    }
  }

  // Builds the BUILTIN\Administrators SID from two subauthorities and checks it against the
  // calling thread's effective token. A group present only for deny makes member false. isMember
  // is set only when both calls succeed.
  bool CheckAdministratorsMembership(bool& isMember) override {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    UniqueSid administrators;
    if (!::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                    0, 0, 0, administrators.put()))
      return false;
    BOOL member = FALSE;
    if (!::CheckTokenMembership(nullptr, administrators.get(), &member)) return false;
    isMember = member != FALSE;
    return true;
  }

  // Query and adjust rights are exactly what LookupPrivilege's result needs in
  // AdjustTokenPrivilege.
  TokenHandle OpenProcessToken() override {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return {};
    return TokenHandle(ToRaw(token), this);
  }

  // The LUID is split into two plain integers so that PrivilegeId carries no Windows type.
  bool LookupPrivilege(const std::string& name, PrivilegeId& id) override {
    LUID luid;
    if (!::LookupPrivilegeValueA(nullptr, name.c_str(), &luid)) return false;
    id.low = luid.LowPart;
    id.high = luid.HighPart;
    return true;
  }

  // TOKEN_PRIVILEGES holds one entry inline, so a count of one fits without a larger buffer. No
  // previous state is requested.
  bool AdjustTokenPrivilege(const TokenHandle& token, const PrivilegeId& id) override {
    TOKEN_PRIVILEGES privileges;
    static_assert(sizeof privileges == 16, "one count word and one entry");
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid.LowPart = id.low;
    privileges.Privileges[0].Luid.HighPart = id.high;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    return ::AdjustTokenPrivileges(FromRaw<HANDLE>(token.get()), FALSE, &privileges, sizeof privileges, nullptr,
                                   nullptr) != FALSE;
  }

  // Room for 1024 ids. bytes reports how much was filled, so 400 bytes give 100 ids, and a longer
  // list comes back cut at 1024.
  bool ListProcessIds(std::vector<std::uint32_t>& ids) override {
    DWORD buffer[1024];
    DWORD bytes = 0;
    if (!::EnumProcesses(buffer, sizeof buffer, &bytes)) return false;
    ids.assign(buffer, buffer + bytes / sizeof(DWORD));
    return true;
  }

  // Query and memory-read access are what EnumProcessModules and GetModuleBaseName need. A refused
  // open gives an empty handle.
  ProcessHandle OpenProcess(std::uint32_t id) override {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (process == nullptr) return {};
    return ProcessHandle(ToRaw(process), this);
  }

  // Only one module slot is asked for. The first module listed is the executable, so its base name
  // is the process name.
  bool FirstModuleBaseName(const ProcessHandle& process, std::string& name) override {
    HANDLE handle = FromRaw<HANDLE>(process.get());
    HMODULE module = nullptr;
    DWORD needed = 0;
    if (!::EnumProcessModules(handle, &module, sizeof module, &needed)) return false;
    char buffer[MAX_PATH];
    const DWORD length = ::GetModuleBaseNameA(handle, module, buffer, sizeof buffer);
    if (length == 0) return false;
    name.assign(buffer, length);
    return true;
  }

  // Terminates at once without touching child processes. Any failure is discarded.
  void KillProcess(std::uint32_t id) override {
    ::wxKill(static_cast<long>(id), wxSIGKILL, nullptr, wxKILL_NOCHILDREN);
  }

  // A windowed program gets no console of its own. A caller that redirected
  // standard error handed that down; one started from a console window
  // has its console attached instead.
  bool WriteToParentConsole(const std::string& text) override {
    // A valid handle of a known file type means standard error was redirected, so the text goes
    // there and the console is never attached.
    HANDLE handed = ::GetStdHandle(STD_ERROR_HANDLE);
    if (handed != nullptr && handed != INVALID_HANDLE_VALUE && ::GetFileType(handed) != FILE_TYPE_UNKNOWN)
      return WriteAll(handed, text);
    // Attaching fails when the parent has no console or this process already has one.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    // CONOUT$ opens the attached console's screen buffer regardless of the standard handles.
    UniqueFile console(::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    // The console is detached again whether or not the write succeeded.
    const bool written = console && WriteAll(console.get(), text);
    ::FreeConsole();
    return written;
  }

  // Calls NoteProcessEnd first, then flushes every C output stream before ending the process with
  // code.
  [[noreturn]] void ExitProcess(int code) override {
    NoteProcessEnd(code);
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(code));
  }

  // Only the three kinds this class creates are closed; other kinds are ignored.
  void CloseRaw(HandleKind kind, RawHandle raw) override {
    if (kind == HandleKind::Token || kind == HandleKind::Process || kind == HandleKind::Mutex)
      KeepingLastError([raw] { ::CloseHandle(FromRaw<HANDLE>(raw)); });
  }
};

}  // namespace

// One shared instance, created on first use.
SystemApi& Win32SystemApi() {
  static Win32System system;
  return system;
}

// The terminator is converted too, so "abc" gives a count of 4, then resize drops the trailing
// zero to leave 3. Empty input gives count 1 and an empty result, and a failed conversion also
// returns empty.
std::wstring Win32AnsiToWide(const std::string& text) {
  // Length plus terminator, as the callers' fixed buffers were filled.
  const int count = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()) + 1, nullptr, 0);
  if (count <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()) + 1, &wide[0], count);
  wide.resize(static_cast<std::size_t>(count) - 1);
  return wide;
}

}  // namespace gw
