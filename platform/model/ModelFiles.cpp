/*
 * Models a file system in memory for the platform's file calls. Normalised paths map to file
 * contents, and a set holds the folders. Hard links map a second name to the name that holds the
 * bytes. Tests fill lists of reparse points, locked and exclusively held paths, and full folders
 * directly. Each public call first asks ModelCore whether to fail under its catalogue name. It
 * then normalises the path (case folded, separators unified and collapsed) and resolves links to
 * the holder before touching contents. Writers and readers keep a reference back to this object,
 * and folder holds register in heldFolders while they live.
 */
#include "platform/model/ModelFiles.h"

#include "platform/ErrorCodes.h"
#include "platform/NarrowPath.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace gw::model {

// Hands the code page's lead-byte test to LastPathSeparator; with no separator the parent is the
// empty string.
std::string ModelFiles::ParentOf(const std::string& normalised) const {
  const auto cut = LastPathSeparator(normalised, LeadBytes());
  return cut == std::string::npos ? std::string() : normalised.substr(0, cut);
}

// The lambda captures the core by reference, so it follows later changes to codePage and must not
// outlive this object.
LeadByteTest ModelFiles::LeadBytes() const {
  const ModelCore& core = core_;
  return [&core](unsigned char byte) { return core.IsLeadByte(byte); };
}

// Every Write lands in the model at once, as it would on a real disk (a
// reader sees a half-written file); a failed Write, or a Close made to fail,
// makes Close report the file as not whole.
class ModelFileWriter : public FileWriter {
 public:
  ModelFileWriter(ModelFiles& files, std::string path) : files_(files), path_(std::move(path)) {}
  bool Write(const void* data, std::size_t size) override {
    if (files_.core_.ShouldFail("WriteFile")) {
      failed_ = true;
      return false;
    }
    // A zero-size write succeeds even inside a full folder.
    if (size != 0 && files_.OnFullDrive(path_)) {
      files_.core_.lastError = kErrorDiskFull;
      failed_ = true;
      return false;
    }
    buffer_.append(static_cast<const char*>(data), size);
    // The stored file is replaced by the whole buffer so far, so the model always holds exactly
    // what was written. path_ is the resolved holder, so writing through a link name changes the
    // shared bytes.
    files_.files_[path_] = buffer_;
    return true;
  }
  bool Close() override {
    // A failure injected here reports the file as not whole even when every write succeeded; the
    // bytes already stored stay either way.
    if (files_.core_.ShouldFail("CloseHandle:file")) return false;
    return !failed_;
  }

 private:
  ModelFiles& files_;
  std::string path_;
  std::string buffer_;
  bool failed_ = false;
};

// Reads the bytes held, then zero bytes up to a larger reported size.
class ModelFileReader : public FileReader {
 public:
  // size_ is never below the bytes held, so a reported size smaller than the contents is ignored.
  ModelFileReader(ModelFiles& files, std::string contents, std::uint64_t size)
      : files_(files), contents_(std::move(contents)), size_(std::max<std::uint64_t>(size, contents_.size())) {}
  std::size_t Read(void* buffer, std::size_t size) override {
    // Example: 10 bytes held, reported size 100, offset 8, request 50. Then n is 50 and held is 2,
    // so 48 zero bytes follow and the offset becomes 58. At the end of the file n is 0.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset_));
    const std::size_t held = offset_ < contents_.size() ? std::min(n, contents_.size() - static_cast<std::size_t>(offset_)) : 0;
    std::memcpy(buffer, contents_.data() + offset_, held);
    std::memset(static_cast<char*>(buffer) + held, 0, n - held);
    offset_ += n;
    // bytesRead counts the zero padding as well as the bytes held.
    files_.bytesRead += n;
    return n;
  }

 private:
  ModelFiles& files_;
  std::string contents_;
  std::uint64_t size_;
  std::uint64_t offset_ = 0;
};

// The system folder and the folder above it exist from the start; the drive itself is never put in
// dirs_.
ModelFiles::ModelFiles(ModelCore& core) : core_(core) { AddDir("C:\\windows\\system32"); }

std::string ModelFiles::Normalise(const std::string& path) const {
  const LeadByteTest isLead = LeadBytes();
  const std::string folded = FoldPathCase(path, isLead);
  std::string out;
  bool endsInSeparator = false;  // the last character put out is a separator of its own
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const char c = folded[i];
    // A lead byte in the last position has no partner and is handled as an ordinary character.
    if (isLead(static_cast<unsigned char>(c)) && i + 1 < folded.size()) {
      out += c;
      out += folded[++i];
      endsInSeparator = false;
      continue;
    }
    const bool separator = c == '\\' || c == '/';
    if (separator && endsInSeparator) continue;
    out += separator ? '\\' : c;
    endsInSeparator = separator;
  }
  if (endsInSeparator && out.size() > 3) out.pop_back();
  return out;
}

void ModelFiles::AddDir(const std::string& path) {
  std::string normalised = Normalise(path);
  // Registers the folder and each ancestor, stopping before a bare drive of two characters or an
  // empty parent.
  while (!normalised.empty() && normalised.size() > 2) {
    dirs_.insert(normalised);
    normalised = ParentOf(normalised);
  }
}

void ModelFiles::AddFile(const std::string& path, const std::string& contents) {
  std::string normalised = Normalise(path);
  AddDir(ParentOf(normalised));
  // Missing folders are created first, and the contents go to the holder, so adding over a link
  // name replaces the shared bytes.
  files_[Resolve(normalised)] = contents;
}

void ModelFiles::AddHardLink(const std::string& link, const std::string& existing) {
  const std::string target = Resolve(Normalise(existing));
  // Linking to a name with no file does nothing.
  if (files_.count(target) == 0) return;
  std::string normalised = Normalise(link);
  AddDir(ParentOf(normalised));
  // A file already at the link's name is dropped, so that name now reaches bytes only through the
  // link.
  files_.erase(normalised);
  hardLinks_[normalised] = target;
}

void ModelFiles::SetReportedSize(const std::string& path, std::uint64_t size) {
  reportedSizes_[Resolve(Normalise(path))] = size;
}

bool ModelFiles::HasFile(const std::string& path) const { return files_.count(Resolve(Normalise(path))) != 0; }

std::string ModelFiles::Contents(const std::string& path) const {
  auto found = files_.find(Resolve(Normalise(path)));
  return found == files_.end() ? std::string() : found->second;
}

std::vector<std::string> ModelFiles::FilesIn(const std::string& folder) const {
  const std::string normalised = Normalise(folder);
  std::vector<std::string> names;
  for (const auto& file : files_)
    if (ParentOf(file.first) == normalised) names.push_back(file.first);
  for (const auto& link : hardLinks_)
    if (ParentOf(link.first) == normalised) names.push_back(link.first);
  std::sort(names.begin(), names.end());
  return names;
}

// A link always names an entry of files_, because AddHardLink resolves first and EraseName
// re-points, so one lookup is enough.
std::string ModelFiles::Resolve(const std::string& normalised) const {
  auto link = hardLinks_.find(normalised);
  return link == hardLinks_.end() ? normalised : link->second;
}

bool ModelFiles::NameTaken(const std::string& normalised) const {
  return files_.count(normalised) != 0 || hardLinks_.count(normalised) != 0 || dirs_.count(normalised) != 0 ||
         IsReparsePoint(normalised);
}

bool ModelFiles::IsReparsePoint(const std::string& normalised) const {
  for (const auto& point : reparsePoints)
    if (Normalise(point) == normalised) return true;
  return false;
}

bool ModelFiles::TooLong(const std::string& path, std::size_t limit) {
  if (path.size() <= limit) return false;
  core_.lastError = kErrorFilenameExcedRange;
  return true;
}

// A parent of two characters or fewer, such as a bare drive or none at all, counts as existing.
bool ModelFiles::ParentExists(const std::string& normalised) const {
  std::string parent = ParentOf(normalised);
  return parent.size() <= 2 || dirs_.count(parent) != 0;
}

bool ModelFiles::IsLocked(const std::string& normalised) const {
  for (const auto& locked : lockedPaths)
    if (Normalise(locked) == normalised) return true;
  for (const auto& held : heldExclusively)
    if (Normalise(held) == normalised) return true;
  return false;
}

// Matches only names below a full folder: a folder ending in "\\full" matches "\\full\\a" but not
// "\\fuller\\a".
bool ModelFiles::OnFullDrive(const std::string& normalised) const {
  for (const auto& folder : fullFolders) {
    const std::string prefix = Normalise(folder) + "\\";
    if (normalised.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

bool ModelFiles::FileExists(const std::string& path) {
  if (core_.ShouldFail("GetFileAttributesA") || TooLong(path)) return false;
  return HasFile(path);
}

bool ModelFiles::DirExists(const std::string& path) {
  if (core_.ShouldFail("GetFileAttributesA:dir") || TooLong(path)) return false;
  return dirs_.count(Normalise(path)) != 0;
}

bool ModelFiles::MakeDir(const std::string& path) {
  // CreateDirectoryA leaves room for an 8.3 file name below the folder.
  if (core_.ShouldFail("CreateDirectoryA") || TooLong(path, 259 - 12)) return false;
  std::string normalised = Normalise(path);
  // An existing name, a missing parent or a locked parent fails without setting lastError.
  if (dirs_.count(normalised) || files_.count(normalised) || !ParentExists(normalised) || IsLocked(ParentOf(normalised)))
    return false;
  dirs_.insert(normalised);
  return true;
}

bool ModelFiles::RemoveDir(const std::string& path) {
  if (core_.ShouldFail("RemoveDirectoryA")) return false;
  std::string normalised = Normalise(path);
  if (dirs_.count(normalised) == 0 || IsLocked(normalised)) return false;
  // A held folder fails with a sharing violation; a folder with a file or folder beneath it fails
  // with lastError untouched.
  if (heldFolders.count(normalised) != 0) {
    core_.lastError = kErrorSharingViolation;
    return false;
  }
  std::string prefix = normalised + "\\";
  for (const auto& file : files_)
    if (file.first.compare(0, prefix.size(), prefix) == 0) return false;
  for (const auto& dir : dirs_)
    if (dir.compare(0, prefix.size(), prefix) == 0) return false;
  dirs_.erase(normalised);
  return true;
}

// A link's name goes, never what it points at.
bool ModelFiles::RemoveFile(const std::string& path) {
  if (core_.ShouldFail("DeleteFileA")) return false;
  std::string normalised = Normalise(path);
  if (IsLocked(normalised) || dirs_.count(normalised) != 0) return false;
  // The reparse point goes first, so a symbolic link with no file entry still counts as deleted.
  const bool link = ForgetReparsePoint(normalised);
  return EraseName(normalised) || link;
}

bool ModelFiles::ForgetReparsePoint(const std::string& normalised) {
  bool found = false;
  for (auto point = reparsePoints.begin(); point != reparsePoints.end();) {
    if (Normalise(*point) == normalised) {
      point = reparsePoints.erase(point);
      found = true;
    } else {
      ++point;
    }
  }
  return found;
}

// Removes one name; the bytes stay while another name holds them.
bool ModelFiles::EraseName(const std::string& normalised) {
  // A link name simply goes. When the holder goes, the first link in map order that points at it
  // becomes the new holder, and the other links are re-pointed to it. Example: file a with b→a and
  // c→a; erasing a makes b a file and c→b.
  if (hardLinks_.erase(normalised) != 0) return true;
  auto found = files_.find(normalised);
  if (found == files_.end()) return false;
  std::string heir;
  for (auto& link : hardLinks_)
    if (link.second == normalised) {
      if (heir.empty()) heir = link.first;
      link.second = heir;
    }
  if (!heir.empty()) {
    hardLinks_.erase(heir);
    files_[heir] = std::move(found->second);
  }
  files_.erase(normalised);
  return true;
}

// CREATE_ALWAYS: follows a hard link and truncates the file it names.
std::unique_ptr<FileWriter> ModelFiles::CreateForWrite(const std::string& path) {
  if (core_.ShouldFail("CreateFileA:write") || TooLong(path)) return nullptr;
  std::string normalised = Normalise(path);
  // Folders, missing parents and locked names or parents fail without setting lastError.
  if (!ParentExists(normalised) || IsLocked(normalised) || IsLocked(ParentOf(normalised)) || dirs_.count(normalised))
    return nullptr;
  const std::string holder = Resolve(normalised);
  const bool existed = files_.count(holder) != 0;
  files_[holder].clear();
  // An existing file is emptied and reported as ERROR_ALREADY_EXISTS; a new file leaves lastError
  // at 0.
  core_.lastError = existed ? kErrorAlreadyExists : 0;
  return std::make_unique<ModelFileWriter>(*this, holder);
}

std::unique_ptr<FileWriter> ModelFiles::CreateNew(const std::string& path) {
  if (core_.ShouldFail("CreateFileW:new")) return nullptr;
  // The hook runs after the failure check and before the name checks, so a test can put something
  // in the way.
  if (beforeCreateNew) beforeCreateNew(path);
  std::string normalised = Normalise(path);
  // Any taken name, including folders and reparse points, reports file-exists before the parent
  // and lock checks run.
  if (NameTaken(normalised)) {
    core_.lastError = kErrorFileExists;
    return nullptr;
  }
  if (!ParentExists(normalised) || IsLocked(normalised) || IsLocked(ParentOf(normalised))) {
    core_.lastError = kErrorAccessDenied;
    return nullptr;
  }
  files_[normalised].clear();
  core_.lastError = 0;  // as CreateFile leaves it on success
  return std::make_unique<ModelFileWriter>(*this, normalised);
}

class ModelFolderHold : public FolderHold {
 public:
  ModelFolderHold(ModelFiles& files, std::string folder) : files_(files), folder_(std::move(folder)) {
    files_.heldFolders.insert(folder_);
  }
  // Erasing through find removes one matching entry, not every equal one.
  ~ModelFolderHold() override { files_.heldFolders.erase(files_.heldFolders.find(folder_)); }

 private:
  ModelFiles& files_;
  std::string folder_;
};

std::unique_ptr<FolderHold> ModelFiles::HoldFolder(const std::string& path, PathFacts& facts) {
  // Facts are reset first, so every failure leaves them empty.
  facts = PathFacts();
  if (core_.ShouldFail("CreateFileW:folder")) return nullptr;
  const std::string normalised = Normalise(path);
  if (dirs_.count(normalised) == 0) {
    core_.lastError = kErrorFileNotFound;
    return nullptr;
  }
  // Inspect makes its own GetFileAttributesW check, so a failure injected there leaves the facts
  // empty while the hold is still returned.
  facts = Inspect(path);
  return std::make_unique<ModelFolderHold>(*this, normalised);
}

PathFacts ModelFiles::Inspect(const std::string& path) {
  PathFacts facts;
  if (core_.ShouldFail("GetFileAttributesW")) return facts;
  const std::string normalised = Normalise(path);
  facts.reparsePoint = IsReparsePoint(normalised);
  facts.directory = dirs_.count(normalised) != 0;
  const std::string holder = Resolve(normalised);
  if (files_.count(holder) != 0) {
    // Counts the holder plus each link that points at it: a file with two extra names reports 3.
    facts.links = 1;
    for (const auto& link : hardLinks_)
      if (link.second == holder) ++facts.links;
  }
  facts.exists = facts.reparsePoint || facts.directory || facts.links != 0;
  return facts;
}

std::unique_ptr<FileReader> ModelFiles::OpenForRead(const std::string& path) {
  if (core_.ShouldFail("CreateFileA:read") || TooLong(path)) return nullptr;
  // Only exclusively held paths are refused here; paths in lockedPaths still open for reading.
  for (const auto& held : heldExclusively) {
    if (Normalise(held) != Normalise(path)) continue;
    core_.lastError = kErrorSharingViolation;
    return nullptr;
  }
  const std::string holder = Resolve(Normalise(path));
  auto found = files_.find(holder);
  // A missing file returns null without setting lastError.
  if (found == files_.end()) return nullptr;
  auto size = reportedSizes_.find(holder);
  return std::make_unique<ModelFileReader>(*this, found->second, size == reportedSizes_.end() ? 0 : size->second);
}

// OPEN_ALWAYS: ERROR_ALREADY_EXISTS on success when the file was there.
bool ModelFiles::AppendToFile(const std::string& path, const std::string& bytes) {
  if (core_.ShouldFail("AppendFile") || TooLong(path)) return false;
  std::string normalised = Normalise(path);
  if (!ParentExists(normalised) || IsLocked(normalised)) return false;
  // A name that shares bytes with another name is refused, whether it is a link or a file that
  // some link points at; so the holder found below is the name itself.
  bool otherNames = hardLinks_.count(normalised) != 0;
  for (const auto& link : hardLinks_) otherNames = otherNames || link.second == normalised;
  if (IsReparsePoint(normalised) || otherNames) {
    core_.lastError = kErrorAccessDenied;
    return false;
  }
  const std::string holder = Resolve(normalised);
  const bool existed = files_.count(holder) != 0;
  files_[holder] += bytes;
  core_.lastError = existed ? kErrorAlreadyExists : 0;
  return true;
}

// A rename: the name `to` now holds the bytes of `from`; a hard link that
// had the name is gone, the file it shared its bytes with stays as it was.
bool ModelFiles::RenameOver(const std::string& from, const std::string& to) {
  if (core_.ShouldFail("MoveFileExA")) return false;
  std::string source = Normalise(from), target = Normalise(to);
  const std::string holder = Resolve(source);
  auto found = files_.find(holder);
  // A locked name, at either end, is one another program holds open without
  // delete sharing (or runs): the rename is refused as in use.
  if (found != files_.end() && (IsLocked(source) || IsLocked(target))) {
    core_.lastError = kErrorSharingViolation;
    return false;
  }
  // A missing source, a missing target parent or a folder target fails with lastError untouched;
  // an existing target file is replaced.
  if (found == files_.end() || !ParentExists(target) || dirs_.count(target)) return false;
  // The name moves with what it is: a hard link stays a second name of the
  // same bytes, a symbolic link stays a link.
  const bool sourceIsReparse = ForgetReparsePoint(source);
  ForgetReparsePoint(target);
  if (sourceIsReparse) reparsePoints.insert(target);
  auto link = hardLinks_.find(source);
  if (link != hardLinks_.end()) {
    const std::string shared = link->second;
    hardLinks_.erase(link);
    // The target's old name goes first, which may pass its bytes to a link heir, before it becomes
    // another name of the shared bytes.
    EraseName(target);
    hardLinks_[target] = shared;
    return true;
  }
  // The contents are copied before EraseName, which may move them to a link heir. So after
  // renaming a file that had links, those links and the new name no longer share bytes.
  std::string contents = found->second;
  EraseName(source);
  hardLinks_.erase(target);
  files_[target] = std::move(contents);
  return true;
}

bool ModelFiles::CopyFileTo(const std::string& from, const std::string& to) {
  if (core_.ShouldFail("CopyFileA")) return false;
  // Both ends are resolved, so copying onto a link name overwrites the shared bytes, and copying
  // onto any name of the same file fails.
  std::string source = Resolve(Normalise(from)), target = Resolve(Normalise(to));
  auto found = files_.find(source);
  if (found == files_.end() || source == target || IsLocked(target) || !ParentExists(target)) return false;
  files_[target] = found->second;
  return true;
}

namespace {
// Well-known SIDs and access masks, as Windows stores them.
constexpr const char* kSystemSid = "S-1-5-18";
constexpr const char* kAdministratorsSid = "S-1-5-32-544";
constexpr const char* kUsersSid = "S-1-5-32-545";
constexpr const char* kAuthenticatedUsersSid = "S-1-5-11";
constexpr const char* kCreatorOwnerSid = "S-1-3-0";
constexpr const char* kTrustedInstallerSid = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr std::uint32_t kFullControl = 0x1F01FF;
constexpr std::uint32_t kModify = 0x1301BF;
constexpr std::uint32_t kReadExecute = 0x1200A9;
constexpr std::uint32_t kAddSubfolder = 0x4;
}  // namespace

// This is what ReadSecurity returns for an existing non-root path that has no security of its own
// set.
FileSecurity ModelFiles::InstallerFolderSecurity() {
  FileSecurity security;
  security.owner = kAdministratorsSid;
  security.entries = {{true, false, kSystemSid, kFullControl},
                      {true, false, kAdministratorsSid, kFullControl},
                      {true, false, kUsersSid, kReadExecute},
                      {true, true, kCreatorOwnerSid, kFullControl}};
  return security;
}

FileSecurity ModelFiles::DriveRootSecurity() {
  FileSecurity security;
  security.owner = kTrustedInstallerSid;
  security.entries = {{true, false, kAdministratorsSid, kFullControl},
                      {true, false, kSystemSid, kFullControl},
                      {true, false, kUsersSid, kReadExecute},
                      {true, true, kAuthenticatedUsersSid, kModify},
                      {true, false, kAuthenticatedUsersSid, kAddSubfolder}};
  return security;
}

void ModelFiles::SetSecurity(const std::string& path, const FileSecurity& security) {
  securities[Normalise(path)] = security;
}

bool ModelFiles::ReadSecurity(const std::string& path, FileSecurity& security) {
  if (core_.ShouldFail("GetNamedSecurityInfoA")) return false;
  const std::string normalised = Normalise(path);
  // A root is exactly a drive letter, a colon and a separator, three characters.
  const bool root = normalised.size() == 3 && normalised[1] == ':' && normalised[2] == '\\';
  const bool exists = dirs_.count(normalised) != 0 || files_.count(Resolve(normalised)) != 0 || IsReparsePoint(normalised);
  // A root counts as present even though no drive is ever put in dirs_.
  if (!root && !exists) {
    core_.lastError = kErrorFileNotFound;
    return false;
  }
  auto found = securities.find(normalised);
  if (found != securities.end()) {
    security = found->second;
  } else {
    security = root ? DriveRootSecurity() : InstallerFolderSecurity();
  }
  return true;
}

bool ModelFiles::DeleteAtReboot(const std::string& path) {
  if (core_.ShouldFail("MoveFileExA:reboot")) return false;
  // Only records the name: nothing is removed now, and a path that does not exist is accepted.
  pendingRebootDeletes.insert(Normalise(path));
  return true;
}

}  // namespace gw::model
