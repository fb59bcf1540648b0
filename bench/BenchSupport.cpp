/*
 * Provides the benchmarks with a FileSystemApi over POSIX calls, a variant that counts and drops
 * written bytes, a scratch folder, and helpers for memory figures, medians, generated payloads and
 * deflating. PosixFiles hands out PosixWriter and PosixReader objects that each own one descriptor
 * and close it when destroyed. DiscardFiles swaps in DiscardWriter, which adds each write's size
 * to the bytesTaken field it refers to, so that field must outlive its writers. FilesPlatform
 * builds a Platform from an in-memory model whose file system is replaced by the one given.
 * TempDir makes a unique folder and deletes the whole tree when destroyed.
 */
#include "bench/BenchSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace gw::bench {

namespace {

// write may take only part of the buffer, so this loops until every byte is written. EINTR retries
// the same piece; any other error returns false, possibly after some bytes were written.
bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, at, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

class PosixWriter : public FileWriter {
 public:
  explicit PosixWriter(int fd) : fd_(fd) {}
  ~PosixWriter() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Write(const void* data, std::size_t size) override {
    // failed_ never clears: after one failed write, every later Write and Close reports failure.
    if (!WriteAll(fd_, data, size)) failed_ = true;
    return !failed_;
  }
  bool Close() override {
    const bool closed = ::close(fd_) == 0;
    // Marking the descriptor closed keeps the destructor from closing it a second time.
    fd_ = -1;
    return closed && !failed_;
  }

 private:
  int fd_;
  bool failed_ = false;
};

class PosixReader : public FileReader {
 public:
  explicit PosixReader(int fd) : fd_(fd) {}
  ~PosixReader() override { ::close(fd_); }
  std::size_t Read(void* buffer, std::size_t size) override {
    const ssize_t n = ::read(fd_, buffer, size);
    // End of file and a read error both come back as 0, so callers cannot tell them apart.
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

 private:
  int fd_;
};

class DiscardWriter : public FileWriter {
 public:
  explicit DiscardWriter(std::uint64_t& taken) : taken_(taken) {}
  bool Write(const void*, std::size_t size) override {
    // Only the count grows; two writes of 65536 bytes leave taken_ 131072 higher.
    taken_ += size;
    return true;
  }
  bool Close() override { return true; }

 private:
  std::uint64_t& taken_;
};

// Removes depth first: files and links are unlinked, subfolders are emptied by recursion, then the
// folder itself is removed. lstat keeps a link to a folder from being followed. Every failure is
// ignored.
void RemoveTree(const std::string& path) {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat info;
      if (::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        RemoveTree(child);
      } else {
        ::unlink(child.c_str());
      }
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

}  // namespace

bool PosixFiles::FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool PosixFiles::DirExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PosixFiles::MakeDir(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }
bool PosixFiles::RemoveDir(const std::string& path) { return ::rmdir(path.c_str()) == 0; }
bool PosixFiles::RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::unique_ptr<FileWriter> PosixFiles::CreateForWrite(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixWriter>(fd);
}

std::unique_ptr<FileReader> PosixFiles::OpenForRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixReader>(fd);
}

std::unique_ptr<FileWriter> PosixFiles::CreateNew(const std::string& path) {
  // O_EXCL with O_NOFOLLOW fails when anything, a symbolic link included, already exists at path,
  // so no existing file is overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixWriter>(fd);
}

PathFacts PosixFiles::Inspect(const std::string& path) {
  PathFacts facts;
  struct stat info;
  // lstat describes a link itself, not its target; on failure every fact keeps its default, with
  // exists false.
  if (::lstat(path.c_str(), &info) != 0) return facts;
  facts.exists = true;
  facts.directory = S_ISDIR(info.st_mode);
  facts.reparsePoint = S_ISLNK(info.st_mode);
  facts.links = static_cast<std::uint32_t>(info.st_nlink);
  return facts;
}

// Holds nothing: the benchmarks' folders are their own.
std::unique_ptr<FolderHold> PosixFiles::HoldFolder(const std::string& path, PathFacts& facts) {
  facts = Inspect(path);
  if (!facts.exists) return nullptr;
  return std::make_unique<FolderHold>();
}

bool PosixFiles::AppendToFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes.data(), bytes.size());
  // close runs even after a failed write, and either failure gives false.
  return ::close(fd) == 0 && written;
}

bool PosixFiles::RenameOver(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixFiles::CopyFileTo(const std::string& from, const std::string& to) {
  std::string contents;
  // The whole source is held in memory before the target is created, so a failed read leaves the
  // target untouched.
  if (!ReadWholeFile(*this, from, contents)) return false;
  auto out = CreateForWrite(to);
  if (!out) return false;
  const bool written = out->Write(contents.data(), contents.size());
  return out->Close() && written;
}

std::unique_ptr<FileWriter> DiscardFiles::CreateForWrite(const std::string&) {
  return std::make_unique<DiscardWriter>(bytesTaken);
}

FilesPlatform::FilesPlatform(FileSystemApi& files)
    : platform_{model_.system,  files,           model_.services, model_.registry,
                model_.sockets, model_.firewall, model_.trust,    model_.ui} {}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp rewrites the trailing XXXXXX in place,
  // hence pattern.data().
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/gw-bench.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() { RemoveTree(path_); }

std::uint64_t ProcStatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    // The key includes the colon, so "VmHWM" matches only the "VmHWM:" line. strtoull skips the
    // spaces and stops at " kB". A missing field or unreadable file gives 0.
    if (line.compare(0, key.size(), key) == 0) return std::strtoull(line.c_str() + key.size(), nullptr, 10);
  }
  return 0;
}

bool ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  // The stream's state is checked after close, because a refused write may only show when the
  // buffer is flushed.
  return static_cast<bool>(clear);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  // Even counts average the two middle values: {3,1,2,4} sorts to 1,2,3,4, mid is 2, result
  // (2+3)/2 = 2.5. Odd {5,1,3} gives 3.
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string GeneratedPayload(std::size_t size, std::uint64_t seed) {
  std::uint64_t state = seed;
  // Each call advances state, so the same seed always yields the same payload.
  auto next = [&state] {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  std::string out;
  out.reserve(size + 128);
  unsigned long long line = 0;
  while (out.size() < size) {
    // Each step picks a readable line or 64 bytes of noise, giving the mix of compressible and
    // incompressible runs.
    if (next() % 2 == 0) {
      out += "generated benchmark payload line " + std::to_string(line++) + " of the pack\n";
    } else {
      for (int i = 0; i < 8; ++i) {
        const std::uint64_t word = next();
        for (int b = 0; b < 8; ++b) out += static_cast<char>(word >> (8 * b));
      }
    }
  }
  // The last piece can overshoot, so the string is cut back to exactly size; the extra 128
  // reserved bytes cover that overshoot.
  out.resize(size);
  return out;
}

std::vector<unsigned char> Deflate(const std::string& content) {
  // compressBound gives the most compress2 can need; compress2 then sets length to the real
  // compressed size, and out shrinks to it.
  uLongf length = compressBound(static_cast<uLong>(content.size()));
  std::vector<unsigned char> out(length);
  if (compress2(out.data(), &length, reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(length);
  return out;
}

}  // namespace gw::bench
