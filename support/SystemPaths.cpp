#include "support/SystemPaths.h"

#include "platform/Platform.h"

namespace gw {

bool SystemFilePath(const std::string& tail, std::string& path) {
  path.clear();
  // Without the system directory the tail alone would name a file at the
  // root of the current drive.
  std::string directory = Os().system.SystemDirectory();
  if (directory.empty()) return false;
  std::string full = directory + tail;
  if (!FitsPathBuffer(full)) return false;
  path = std::move(full);
  return true;
}

}  // namespace gw
