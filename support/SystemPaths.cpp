#include "support/SystemPaths.h"

#include "platform/NarrowPath.h"
#include "platform/Platform.h"
#include "support/SystemChecks.h"

namespace gw {

namespace {

bool FilePathBelow(const std::string& directory, const std::string& tail, std::string& path) {
  path.clear();
  // Without the directory the tail alone would name a file at the root of
  // the current drive.
  if (directory.empty()) return false;
  std::string full = directory + tail;
  if (!FitsPathBuffer(full)) return false;
  path = std::move(full);
  return true;
}

}  // namespace

bool SystemFilePath(const std::string& tail, std::string& path) {
  return FilePathBelow(Os().system.SystemDirectory(), tail, path);
}

std::string SharedSystemDirectory() {
  const std::string system = Os().system.SystemDirectory();
  const std::string::size_type cut = LastPathSeparator(system);
  if (cut == std::string::npos || !SamePathIgnoringCase(system.substr(cut + 1), "system32") || IsWow64() != 1)
    return system;
  return system.substr(0, cut) + "\\SysWOW64";
}

bool SharedSystemFilePath(const std::string& tail, std::string& path) {
  return FilePathBelow(SharedSystemDirectory(), tail, path);
}

bool AppDataFilePath(const std::string& tail, std::string& path) {
  return FilePathBelow(Os().system.AppDataDirectory(), tail, path);
}

}  // namespace gw
