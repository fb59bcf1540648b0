#pragma once
// An in-memory Windows file system: case-insensitive paths, folders that
// must exist before files go into them, and files that can be locked.
#include <map>
#include <set>
#include <string>

#include "platform/FileSystemApi.h"
#include "platform/model/ModelCore.h"

namespace gw::model {

class ModelFiles : public FileSystemApi {
 public:
  explicit ModelFiles(ModelCore& core);

  // Knobs and inspection. Paths are normalised (case, doubled separators).
  void AddDir(const std::string& path);                 // with every parent
  void AddFile(const std::string& path, const std::string& contents);  // parents too
  bool HasFile(const std::string& path) const;
  std::string Contents(const std::string& path) const;
  std::set<std::string> lockedPaths;      // cannot be written, replaced or removed
  std::set<std::string> pendingRebootDeletes;
  static std::string Normalise(const std::string& path);

  bool FileExists(const std::string& path) override;
  bool DirExists(const std::string& path) override;
  bool MakeDir(const std::string& path) override;
  bool RemoveDir(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  std::unique_ptr<FileWriter> CreateForWrite(const std::string& path) override;
  std::unique_ptr<FileReader> OpenForRead(const std::string& path) override;
  bool AppendToFile(const std::string& path, const std::string& bytes) override;
  bool ReplaceFile(const std::string& from, const std::string& to) override;
  bool CopyFile(const std::string& from, const std::string& to) override;
  bool DeleteAtReboot(const std::string& path) override;

 private:
  friend class ModelFileWriter;
  bool ParentExists(const std::string& normalised) const;
  bool IsLocked(const std::string& normalised) const;
  ModelCore& core_;
  std::map<std::string, std::string> files_;  // normalised path -> bytes
  std::set<std::string> dirs_;
};

}  // namespace gw::model
