// The temporary file of a replace is made with CREATE_NEW under a name
// nobody can predict: a name planted in the folder beforehand (a file, or a
// hard or symbolic link to a system file) is never opened, let alone written
// through, and it cannot block the write either. The replace itself is a
// rename, which takes the target's name and never writes into a file the
// name pointed at.
#include "support/WholeFileReplace.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/NarrowPath.h"
#include "platform/Platform.h"

namespace gw {

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t cut = LastPathSeparator(path);
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A target that is a link, or whose bytes another name shares, is not ours
// to replace: whoever made it that way may have meant the write for the
// file at the other end.
bool IsPlainFileOrMissing(const PathFacts& facts) {
  if (!facts.exists) return true;
  return !facts.reparsePoint && !facts.directory && facts.links == 1;
}

// Takes what a writer is given and compares it with a file's bytes instead
// of writing it.
class Comparison : public FileWriter {
 public:
  explicit Comparison(std::unique_ptr<FileReader> reader) : reader_(std::move(reader)) {}
  bool Write(const void* data, std::size_t size) override {
    const auto* expected = static_cast<const unsigned char*>(data);
    while (size != 0 && same_) {
      const std::size_t piece = size < buffer_.size() ? size : buffer_.size();
      if (!ReadFully(piece) || std::memcmp(buffer_.data(), expected, piece) != 0) same_ = false;
      expected += piece;
      size -= piece;
    }
    return same_;
  }
  // True when the file ended where the writing did.
  bool Close() override { return same_ && reader_->Read(buffer_.data(), 1) == 0; }

 private:
  bool ReadFully(std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
      const std::size_t read = reader_->Read(buffer_.data() + got, size - got);
      if (read == 0) return false;
      got += read;
    }
    return true;
  }
  std::unique_ptr<FileReader> reader_;
  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(64 * 1024);
  bool same_ = true;
};

}  // namespace

bool TemporaryName(std::string& name) {
  std::uint32_t random = 0;
  if (!Os().system.RandomBytes(&random, sizeof random)) return false;
  char text[16];
  std::snprintf(text, sizeof text, "~gw%08x.tmp", static_cast<unsigned>(random));
  name = text;
  return true;
}

bool ReplaceWholeFile(const std::string& target, const std::function<bool(FileWriter&)>& write) {
  FileSystemApi& files = Os().files;
  if (!IsPlainFileOrMissing(files.Inspect(target))) return false;

  const std::string folder = FolderOf(target);
  std::string temp;
  std::unique_ptr<FileWriter> out;
  for (int tries = 0; tries < kTemporaryNameTries && !out; ++tries) {
    std::string name;
    if (!TemporaryName(name)) return false;
    temp = folder + name;
    out = files.CreateNew(temp);
    // Only a taken name is worth another try.
    if (!out && Os().system.LastError() != kErrorFileExists) return false;
  }
  if (!out) return false;

  const bool written = write(*out);
  const bool whole = out->Close() && written;
  out.reset();  // closed before it is moved or removed
  if (whole && files.RenameOver(temp, target)) return true;
  // The error of the call that failed (say the replace of a file in use)
  // outlives the clean-up, for callers that report it.
  const std::uint32_t error = Os().system.LastError();
  files.RemoveFile(temp);
  Os().system.SetLastError(error);
  return false;
}

bool HoldsExactly(const std::string& target, const std::function<bool(FileWriter&)>& write) {
  if (!IsPlainFileOrMissing(Os().files.Inspect(target))) return false;
  auto reader = Os().files.OpenForRead(target);
  if (!reader) return false;
  Comparison comparison(std::move(reader));
  return write(comparison) && comparison.Close();
}

bool ReplaceWholeFileWith(const std::string& target, const void* data, std::size_t size) {
  return ReplaceWholeFile(target, [&](FileWriter& out) { return out.Write(data, size); });
}

}  // namespace gw
