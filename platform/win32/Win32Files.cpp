// Files and folders through the narrow kernel32 calls.
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinHandle.h"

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
  bool RemoveFile(const std::string& path) override { return ::DeleteFileA(path.c_str()) != FALSE; }

  std::unique_ptr<FileWriter> CreateForWrite(const std::string& path) override {
    UniqueFile file(::CreateFileA(path.c_str(), GENERIC_WRITE, kShareReadWrite, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return nullptr;
    return std::make_unique<Win32FileWriter>(std::move(file));
  }

  std::unique_ptr<FileReader> OpenForRead(const std::string& path) override {
    UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, kShareReadWrite, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return nullptr;
    return std::make_unique<Win32FileReader>(std::move(file));
  }

  bool AppendToFile(const std::string& path, const std::string& bytes) override {
    UniqueFile file(::CreateFileA(path.c_str(), GENERIC_WRITE, kShareReadWrite, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER distance = {};
    if (!::SetFilePointerEx(file.get(), distance, nullptr, FILE_END)) return false;
    Win32FileWriter writer(std::move(file));
    const bool written = writer.Write(bytes.data(), bytes.size());
    return writer.Close() && written;
  }

  bool ReplaceFile(const std::string& from, const std::string& to) override {
    return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
  }

  bool CopyFile(const std::string& from, const std::string& to) override {
    return ::CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
  }

  bool DeleteAtReboot(const std::string& path) override {
    return ::MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
  }
};

}  // namespace

FileSystemApi& Win32FileSystemApi() {
  static Win32Files files;
  return files;
}

}  // namespace gw
