#pragma once
// Shared pieces of the native benchmarks: file systems for UnpackPayload that
// reach real files (or drop the bytes), the process's memory figures, a
// stopwatch, and generated payload content.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystemApi.h"
#include "platform/model/ModelPlatform.h"

namespace gw::bench {

// Real files through POSIX calls; paths are used as given.
class PosixFiles : public FileSystemApi {
 public:
  bool FileExists(const std::string& path) override;
  bool DirExists(const std::string& path) override;
  bool MakeDir(const std::string& path) override;
  bool RemoveDir(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  std::unique_ptr<FileWriter> CreateForWrite(const std::string& path) override;
  std::unique_ptr<FileReader> OpenForRead(const std::string& path) override;
  std::unique_ptr<FileWriter> CreateNew(const std::string& path) override;
  PathFacts Inspect(const std::string& path) override;
  std::unique_ptr<FolderHold> HoldFolder(const std::string& path, PathFacts& facts) override;
  bool AppendToFile(const std::string& path, const std::string& bytes) override;
  bool RenameOver(const std::string& from, const std::string& to) override;
  bool CopyFileTo(const std::string& from, const std::string& to) override;
  bool DeleteAtReboot(const std::string&) override { return false; }
  bool ReadSecurity(const std::string&, FileSecurity&) override { return false; }
};

// Takes every write and keeps nothing: the cost of inflating alone.
class DiscardFiles : public PosixFiles {
 public:
  std::unique_ptr<FileWriter> CreateForWrite(const std::string& path) override;
  std::unique_ptr<FileWriter> CreateNew(const std::string& path) override { return CreateForWrite(path); }
  PathFacts Inspect(const std::string&) override { return {}; }
  bool RenameOver(const std::string&, const std::string&) override { return true; }
  bool RemoveFile(const std::string&) override { return true; }
  std::uint64_t bytesTaken = 0;
};

// The in-memory model for everything but the files, which go to `files`; in
// use as the platform for as long as it lives.
class FilesPlatform {
 public:
  explicit FilesPlatform(FileSystemApi& files);

 private:
  model::ModelPlatform model_;
  Platform platform_;
  PlatformScope scope_{platform_};
};

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// "VmRSS", "VmHWM" of /proc/self/status in KiB (0 when unknown).
std::uint64_t ProcStatusKiB(const char* field);
// Sets VmHWM back to the current RSS; false when the kernel does not allow it.
bool ResetPeakRss();

class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

 private:
  std::chrono::steady_clock::time_point start_;
};

double Median(std::vector<double> values);

// Content shaped like the suite's files: text lines between runs of noise, so
// it deflates to about half, as they do.
std::string GeneratedPayload(std::size_t size, std::uint64_t seed);

// A zlib stream (default level, as the build packs them).
std::vector<unsigned char> Deflate(const std::string& content);

}  // namespace gw::bench
