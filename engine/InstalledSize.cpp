/*
 * Works out the installed size, in whole KiB, for the entry in the list of installed programs. The
 * un-installer copy is measured by reading it to its end. The service programs and client files
 * are counted at the sizes their packs unpack to, so they need not be on disk yet.
 */
#include "engine/InstalledSize.h"

#include <vector>

#include "platform/Platform.h"
#include "support/Payload.h"

namespace gw {

// A file that cannot be opened counts as 0 bytes.
std::uint64_t FileBytes(const std::string& path) {
  std::unique_ptr<FileReader> in = Os().files.OpenForRead(path);
  if (!in) return 0;
  std::vector<char> buffer(64 * 1024);
  std::uint64_t total = 0;
  while (const std::size_t got = in->Read(buffer.data(), buffer.size())) total += got;
  return total;
}

std::uint32_t InstalledSizeKiB(const std::string& uninstallerCopy, bool withClientFiles) {
  std::uint64_t bytes = FileBytes(uninstallerCopy);
  bytes += PackServiceA.size;
  bytes += PackServiceB.size;
  if (withClientFiles) {
    // gw\gwcl.dll and gw\gwag.dll each have a second copy in gw\dll.
    bytes += 2ull * PackClientCl.size + 2ull * PackClientAg.size;
    bytes += PackClientNs.size + PackClientHtmWc.size + PackClientHtmWa.size;
  }
  // Rounds up: 1025 bytes gives 2 KiB, 1024 gives 1, and 0 stays 0.
  const std::uint64_t kib = (bytes + 1023) / 1024;
  // Sizes past 32 bits are clamped to 0xFFFFFFFF instead of wrapping.
  return kib > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(kib);
}

}  // namespace gw
