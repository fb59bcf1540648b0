/*
 * Reads a whole file through any FileSystemApi in chunks of 4096 bytes.
 */
#include "platform/FileSystemApi.h"

namespace gw {

bool ReadWholeFile(FileSystemApi& fs, const std::string& path, std::string& contents) {
  auto reader = fs.OpenForRead(path);
  if (!reader) return false;
  contents.clear();
  char buffer[4096];
  while (std::size_t n = reader->Read(buffer, sizeof buffer)) contents.append(buffer, n);
  return true;
}

}  // namespace gw
