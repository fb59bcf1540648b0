#pragma once
// An in-memory Windows file system: case-insensitive paths, folders that
// must exist before files go into them, files that can be locked, hard links
// and reparse points as facts of a name, MAX_PATH for the narrow calls, and
// the last error that Windows leaves on the calls the program examines.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystemApi.h"
#include "platform/NarrowPath.h"
#include "platform/model/ModelCore.h"

namespace gw::model {

class ModelFiles : public FileSystemApi {
 public:
  explicit ModelFiles(ModelCore& core);

  // Knobs and inspection. Paths are normalised (case, doubled separators).
  void AddDir(const std::string& path);                 // with every parent
  void AddFile(const std::string& path, const std::string& contents);  // parents too
  bool HasFile(const std::string& path) const;
  // Every file name (normalised) directly in a folder, hard links included.
  std::vector<std::string> FilesIn(const std::string& folder) const;
  std::string Contents(const std::string& path) const;
  std::set<std::string> lockedPaths;      // cannot be written, replaced, renamed or removed
  // Held open by another program that shares nothing: locked, and cannot be
  // read either (ERROR_SHARING_VIOLATION).
  std::set<std::string> heldExclusively;
  // Folders on a drive with no space left: every write to a file below one
  // fails with ERROR_DISK_FULL.
  std::set<std::string> fullFolders;
  // Names that are symbolic links or junctions (a folder or file with that
  // name must exist as well, unless the link dangles).
  std::set<std::string> reparsePoints;
  // A second name for an existing file: writes through either name change
  // both; replacing or removing the name leaves the other one alone.
  void AddHardLink(const std::string& link, const std::string& existing);
  // The size a file reports, for files too large to hold (sparse files):
  // reads give zero bytes up to it after the held contents.
  void SetReportedSize(const std::string& path, std::uint64_t size);
  std::uint64_t bytesRead = 0;
  // Called with each path CreateNew is about to create: another program's
  // move at that moment.
  std::function<void(const std::string&)> beforeCreateNew;
  std::set<std::string> pendingRebootDeletes;
  // Owner and access list of a name (normalise the key). A name without one
  // has InstallerFolderSecurity(), a drive's root DriveRootSecurity().
  std::map<std::string, FileSecurity> securities;
  void SetSecurity(const std::string& path, const FileSecurity& security);
  // As an elevated installer leaves a folder under Program Files: owned by
  // Administrators, only SYSTEM and Administrators may change it.
  static FileSecurity InstallerFolderSecurity();
  // As Windows sets up a system drive's root: every signed-in user may add
  // folders to the root itself, and gets "Modify" on what they make there.
  static FileSecurity DriveRootSecurity();
  // The model's key for a path: separators as '\\' and single, no trailing
  // one, ASCII letters in lower case, the double-byte characters of the
  // model's code page kept whole.
  std::string Normalise(const std::string& path) const;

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
  std::multiset<std::string> heldFolders;  // normalised; RemoveDir fails on them
  bool AppendToFile(const std::string& path, const std::string& bytes) override;
  bool RenameOver(const std::string& from, const std::string& to) override;
  bool CopyFileTo(const std::string& from, const std::string& to) override;
  bool DeleteAtReboot(const std::string& path) override;
  bool ReadSecurity(const std::string& path, FileSecurity& security) override;

 private:
  friend class ModelFileWriter;
  friend class ModelFileReader;
  friend class ModelFolderHold;
  bool ParentExists(const std::string& normalised) const;
  std::string ParentOf(const std::string& normalised) const;
  LeadByteTest LeadBytes() const;
  // The name that holds a file's bytes (itself unless it is a hard link).
  std::string Resolve(const std::string& normalised) const;
  bool NameTaken(const std::string& normalised) const;
  bool EraseName(const std::string& normalised);
  bool IsReparsePoint(const std::string& normalised) const;
  // Takes the name out of reparsePoints; true when it was there.
  bool ForgetReparsePoint(const std::string& normalised);
  // A narrow call's path of more than MAX_PATH - 1 characters fails with 206.
  bool TooLong(const std::string& path, std::size_t limit = 259);
  bool IsLocked(const std::string& normalised) const;
  bool OnFullDrive(const std::string& normalised) const;
  ModelCore& core_;
  std::map<std::string, std::string> files_;  // normalised path -> bytes
  std::set<std::string> dirs_;
  std::map<std::string, std::string> hardLinks_;      // link name -> name holding the bytes
  std::map<std::string, std::uint64_t> reportedSizes_;
};

}  // namespace gw::model
