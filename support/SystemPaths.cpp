#include "support/SystemPaths.h"

#include "platform/Platform.h"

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

bool AppDataFilePath(const std::string& tail, std::string& path) {
  return FilePathBelow(Os().system.AppDataDirectory(), tail, path);
}

}  // namespace gw
