#include "platform/model/ModelFiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace gw::model {

namespace {
std::string ParentOf(const std::string& normalised) {
  auto cut = normalised.rfind('\\');
  return cut == std::string::npos ? std::string() : normalised.substr(0, cut);
}
}  // namespace

// Writes into the model only when closed, as a real file would be complete
// only then; a locked or vanished folder makes Close fail.
class ModelFileWriter : public FileWriter {
 public:
  ModelFileWriter(ModelFiles& files, std::string path) : files_(files), path_(std::move(path)) {}
  bool Write(const void* data, std::size_t size) override {
    if (files_.core_.ShouldFail("WriteFile")) {
      failed_ = true;
      return false;
    }
    buffer_.append(static_cast<const char*>(data), size);
    files_.files_[path_] = buffer_;
    return true;
  }
  bool Close() override {
    if (files_.core_.ShouldFail("CloseHandle:file")) return false;
    return !failed_;
  }

 private:
  ModelFiles& files_;
  std::string path_;
  std::string buffer_;
  bool failed_ = false;
};

class ModelFileReader : public FileReader {
 public:
  explicit ModelFileReader(std::string contents) : contents_(std::move(contents)) {}
  std::size_t Read(void* buffer, std::size_t size) override {
    std::size_t n = std::min(size, contents_.size() - offset_);
    std::memcpy(buffer, contents_.data() + offset_, n);
    offset_ += n;
    return n;
  }

 private:
  std::string contents_;
  std::size_t offset_ = 0;
};

ModelFiles::ModelFiles(ModelCore& core) : core_(core) { AddDir("C:\\windows\\system32"); }

std::string ModelFiles::Normalise(const std::string& path) {
  std::string out;
  for (char c : path) {
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c == '/' ? '\\' : c)));
    if (lower == '\\' && !out.empty() && out.back() == '\\') continue;
    out += lower;
  }
  while (out.size() > 3 && out.back() == '\\') out.pop_back();
  return out;
}

void ModelFiles::AddDir(const std::string& path) {
  std::string normalised = Normalise(path);
  while (!normalised.empty() && normalised.size() > 2) {
    dirs_.insert(normalised);
    normalised = ParentOf(normalised);
  }
}

void ModelFiles::AddFile(const std::string& path, const std::string& contents) {
  std::string normalised = Normalise(path);
  AddDir(ParentOf(normalised));
  files_[normalised] = contents;
}

bool ModelFiles::HasFile(const std::string& path) const { return files_.count(Normalise(path)) != 0; }

std::string ModelFiles::Contents(const std::string& path) const {
  auto found = files_.find(Normalise(path));
  return found == files_.end() ? std::string() : found->second;
}

bool ModelFiles::ParentExists(const std::string& normalised) const {
  std::string parent = ParentOf(normalised);
  return parent.size() <= 2 || dirs_.count(parent) != 0;
}

bool ModelFiles::IsLocked(const std::string& normalised) const {
  for (const auto& locked : lockedPaths)
    if (Normalise(locked) == normalised) return true;
  return false;
}

bool ModelFiles::FileExists(const std::string& path) {
  if (core_.ShouldFail("GetFileAttributesA")) return false;
  return files_.count(Normalise(path)) != 0;
}

bool ModelFiles::DirExists(const std::string& path) {
  if (core_.ShouldFail("GetFileAttributesA:dir")) return false;
  return dirs_.count(Normalise(path)) != 0;
}

bool ModelFiles::MakeDir(const std::string& path) {
  if (core_.ShouldFail("CreateDirectoryA")) return false;
  std::string normalised = Normalise(path);
  if (dirs_.count(normalised) || files_.count(normalised) || !ParentExists(normalised) || IsLocked(ParentOf(normalised)))
    return false;
  dirs_.insert(normalised);
  return true;
}

bool ModelFiles::RemoveDir(const std::string& path) {
  if (core_.ShouldFail("RemoveDirectoryA")) return false;
  std::string normalised = Normalise(path);
  if (dirs_.count(normalised) == 0 || IsLocked(normalised)) return false;
  std::string prefix = normalised + "\\";
  for (const auto& file : files_)
    if (file.first.compare(0, prefix.size(), prefix) == 0) return false;
  for (const auto& dir : dirs_)
    if (dir.compare(0, prefix.size(), prefix) == 0) return false;
  dirs_.erase(normalised);
  return true;
}

bool ModelFiles::RemoveFile(const std::string& path) {
  if (core_.ShouldFail("DeleteFileA")) return false;
  std::string normalised = Normalise(path);
  if (IsLocked(normalised)) return false;
  return files_.erase(normalised) != 0;
}

std::unique_ptr<FileWriter> ModelFiles::CreateForWrite(const std::string& path) {
  if (core_.ShouldFail("CreateFileA:write")) return nullptr;
  std::string normalised = Normalise(path);
  if (!ParentExists(normalised) || IsLocked(normalised) || IsLocked(ParentOf(normalised)) || dirs_.count(normalised))
    return nullptr;
  files_[normalised].clear();
  return std::make_unique<ModelFileWriter>(*this, normalised);
}

std::unique_ptr<FileReader> ModelFiles::OpenForRead(const std::string& path) {
  if (core_.ShouldFail("CreateFileA:read")) return nullptr;
  auto found = files_.find(Normalise(path));
  if (found == files_.end()) return nullptr;
  return std::make_unique<ModelFileReader>(found->second);
}

bool ModelFiles::AppendToFile(const std::string& path, const std::string& bytes) {
  if (core_.ShouldFail("AppendFile")) return false;
  std::string normalised = Normalise(path);
  if (!ParentExists(normalised) || IsLocked(normalised)) return false;
  files_[normalised] += bytes;
  return true;
}

bool ModelFiles::ReplaceFile(const std::string& from, const std::string& to) {
  if (core_.ShouldFail("MoveFileExA")) return false;
  std::string source = Normalise(from), target = Normalise(to);
  auto found = files_.find(source);
  if (found == files_.end() || IsLocked(target) || !ParentExists(target)) return false;
  std::string contents = std::move(found->second);
  files_.erase(found);
  files_[target] = std::move(contents);
  return true;
}

bool ModelFiles::CopyFile(const std::string& from, const std::string& to) {
  if (core_.ShouldFail("CopyFileA")) return false;
  std::string source = Normalise(from), target = Normalise(to);
  auto found = files_.find(source);
  if (found == files_.end() || source == target || IsLocked(target) || !ParentExists(target)) return false;
  files_[target] = found->second;
  return true;
}

bool ModelFiles::DeleteAtReboot(const std::string& path) {
  if (core_.ShouldFail("MoveFileExA:reboot")) return false;
  pendingRebootDeletes.insert(Normalise(path));
  return true;
}

}  // namespace gw::model
