// Files and folders through the narrow kernel32 calls; the calls that make,
// inspect, move and remove the temporary files of a whole-file replace go
// through the wide calls with the "\\?\" prefix, so that a temporary name
// beside a target of up to MAX_PATH characters still fits.
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinHandle.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace gw {

namespace {

using namespace win32;

// As the C runtime's fopen shares: a log viewer or a second reader never
// locks the program out of its own files, nor the other way round.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Writes through one handle; the file is complete only once Close succeeded.
class Win32FileWriter final : public FileWriter {
 public:
  explicit Win32FileWriter(UniqueFile file) : file_(std::move(file)) {}

  bool Write(const void* data, std::size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!file_ || !::WriteFile(file_.get(), bytes, chunk, &written, nullptr) || written == 0) {
        failed_ = true;
        return false;
      }
      bytes += written;
      size -= written;
    }
    return true;
  }

  bool Close() override {
    if (!file_) return false;
    bool ok = ::FlushFileBuffers(file_.get()) != FALSE;
    ok = ::CloseHandle(file_.release()) != FALSE && ok;
    return ok && !failed_;
  }

 private:
  UniqueFile file_;
  bool failed_ = false;
};

class Win32FileReader final : public FileReader {
 public:
  explicit Win32FileReader(UniqueFile file) : file_(std::move(file)) {}

  std::size_t Read(void* buffer, std::size_t size) override {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD read = 0;
    if (!::ReadFile(file_.get(), buffer, chunk, &read, nullptr)) return 0;
    return read;
  }

 private:
  UniqueFile file_;
};

// The ANSI path as an extended-length wide path: made absolute and
// normalised by GetFullPathNameW first (the prefix turns that off), then
// "\\?\C:\..." or "\\?\UNC\server\share\...". Empty when it cannot be converted.
std::wstring LongPath(const std::string& path) {
  const std::wstring wide = Win32AnsiToWide(path);
  if (wide.empty()) return {};
  if (wide.compare(0, 4, L"\\\\?\\") == 0 || wide.compare(0, 4, L"\\\\.\\") == 0) return wide;
  std::vector<wchar_t> full(wide.size() + MAX_PATH);
  for (;;) {
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      const std::wstring absolute(full.data(), length);
      if (absolute.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
      return L"\\\\?\\" + absolute;
    }
    full.resize(length + 1);
  }
}

// A SID in its string form; empty when it cannot be converted.
std::string SidText(PSID sid) {
  if (sid == nullptr || !::IsValidSid(sid)) return {};
  char* text = nullptr;
  if (!::ConvertSidToStringSidA(sid, &text)) return {};
  UniqueLocalMemory owned(text);
  return text;
}

// The ACE kinds a file system's DACL holds; an object ACE's SID sits behind
// GUIDs that only directory objects use, and stays unread (an unknown
// trustee, never taken for a trusted one).
constexpr BYTE kAllowedAce = 0x0, kDeniedAce = 0x1, kAllowedCallbackAce = 0x9, kDeniedCallbackAce = 0xA,
               kDeniedObjectAce = 0x6, kDeniedCallbackObjectAce = 0xC;

AccessEntry ReadAce(const ACE_HEADER* header) {
  AccessEntry entry;
  const BYTE type = header->AceType;
  entry.allows = !(type == kDeniedAce || type == kDeniedCallbackAce || type == kDeniedObjectAce ||
                   type == kDeniedCallbackObjectAce);
  entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
  if (header->AceSize >= sizeof(ACE_HEADER) + sizeof(ACCESS_MASK))
    entry.rights = *reinterpret_cast<const ACCESS_MASK*>(reinterpret_cast<const BYTE*>(header) + sizeof(ACE_HEADER));
  const std::size_t sidOffset = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);
  if ((type == kAllowedAce || type == kDeniedAce || type == kAllowedCallbackAce || type == kDeniedCallbackAce) &&
      header->AceSize > sidOffset + 8) {
    PSID sid = const_cast<BYTE*>(reinterpret_cast<const BYTE*>(header) + sidOffset);
    if (::IsValidSid(sid) && ::GetLengthSid(sid) <= header->AceSize - sidOffset) entry.trustee = SidText(sid);
  }
  return entry;
}

class Win32FolderHold final : public FolderHold {
 public:
  explicit Win32FolderHold(UniqueFile folder) : folder_(std::move(folder)) {}

 private:
  UniqueFile folder_;
};

class Win32Files final : public FileSystemApi {
 public:
  bool FileExists(const std::string& path) override {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  bool DirExists(const std::string& path) override {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  bool MakeDir(const std::string& path) override { return ::CreateDirectoryA(path.c_str(), nullptr) != FALSE; }
  bool RemoveDir(const std::string& path) override { return ::RemoveDirectoryA(path.c_str()) != FALSE; }
  bool RemoveFile(const std::string& path) override {
    const std::wstring wide = LongPath(path);
    return !wide.empty() && ::DeleteFileW(wide.c_str()) != FALSE;
  }

  std::unique_ptr<FileWriter> CreateForWrite(const std::string& path) override {
    UniqueFile file(::CreateFileA(path.c_str(), GENERIC_WRITE, kShareReadWrite, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return nullptr;
    return std::make_unique<Win32FileWriter>(std::move(file));
  }

  std::unique_ptr<FileWriter> CreateNew(const std::string& path) override {
    const std::wstring wide = LongPath(path);
    if (wide.empty()) return nullptr;
    // No sharing: nobody else opens the file while it is being written.
    UniqueFile file(::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return nullptr;
    return std::make_unique<Win32FileWriter>(std::move(file));
  }

  PathFacts Inspect(const std::string& path) override {
    PathFacts facts;
    const std::wstring wide = LongPath(path);
    if (wide.empty()) return facts;
    // The name's own attributes: a symbolic link to a folder shows as a
    // reparse point here under Wine, though not on a handle opened on it.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return facts;
    facts.exists = true;
    facts.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.reparsePoint = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // The link count, and the attributes once more, from a handle on the
    // name itself (not on what a link there points at).
    UniqueFile file(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (file && ::GetFileInformationByHandle(file.get(), &information)) {
      facts.directory = facts.directory || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      facts.reparsePoint = facts.reparsePoint || (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      facts.links = information.nNumberOfLinks;
    } else {
      facts.links = UINT32_MAX;  // unknown: never taken for a file of its own
    }
    return facts;
  }

  std::unique_ptr<FolderHold> HoldFolder(const std::string& path, PathFacts& facts) override {
    facts = PathFacts();
    const std::wstring wide = LongPath(path);
    if (wide.empty()) return nullptr;
    // Read access, so that the share mode counts: without FILE_SHARE_DELETE
    // no one can open the folder to remove or rename it while it is held.
    UniqueFile folder(::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) return nullptr;
    facts = Inspect(path);  // the name can no longer change under us
    return std::make_unique<Win32FolderHold>(std::move(folder));
  }

  std::unique_ptr<FileReader> OpenForRead(const std::string& path) override {
    UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, kShareReadWrite, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return nullptr;
    return std::make_unique<Win32FileReader>(std::move(file));
  }

  bool AppendToFile(const std::string& path, const std::string& bytes) override {
    UniqueFile file(::CreateFileA(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareReadWrite, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return false;
    // Opened as the name itself: a link shows here rather than being
    // followed, and a second hard link shows in the count.
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(file.get(), &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        information.nNumberOfLinks != 1) {
      ::SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    LARGE_INTEGER distance = {};
    if (!::SetFilePointerEx(file.get(), distance, nullptr, FILE_END)) return false;
    Win32FileWriter writer(std::move(file));
    const bool written = writer.Write(bytes.data(), bytes.size());
    return writer.Close() && written;
  }

  // No MOVEFILE_COPY_ALLOWED: a copy would write into the file the target
  // names, through any hard link it has.
  bool RenameOver(const std::string& from, const std::string& to) override {
    const std::wstring source = LongPath(from), target = LongPath(to);
    return !source.empty() && !target.empty() &&
           ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  }

  bool CopyFileTo(const std::string& from, const std::string& to) override {
    return ::CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
  }

  bool DeleteAtReboot(const std::string& path) override {
    return ::MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
  }

  bool ReadSecurity(const std::string& path, FileSecurity& security) override {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error =
        ::GetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &dacl,
                                nullptr, &descriptor);
    UniqueLocalMemory owned(descriptor);  // owner and DACL point into it
    if (error != ERROR_SUCCESS) {
      ::SetLastError(error);
      return false;
    }
    security = FileSecurity();
    security.owner = SidText(owner);
    security.hasAccessList = dacl != nullptr;
    if (dacl == nullptr) return true;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      if (!::GetAce(dacl, i, &ace) || ace == nullptr) return false;
      security.entries.push_back(ReadAce(static_cast<const ACE_HEADER*>(ace)));
    }
    return true;
  }
};

}  // namespace

FileSystemApi& Win32FileSystemApi() {
  static Win32Files files;
  return files;
}

}  // namespace gw
