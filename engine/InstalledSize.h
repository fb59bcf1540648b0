#pragma once
#include <cstdint>
#include <string>

namespace gw {

// The size of what an install puts on disk, in KiB (rounded up), for the
// entry in the list of installed programs: the un-installer copy as it is on
// disk, the two service programs and, when the client goes into a game
// folder, the seven client files. The service programs and client files are
// counted at the sizes their packs unpack to, so the figure is right before
// they are written.
std::uint32_t InstalledSizeKiB(const std::string& uninstallerCopy, bool withClientFiles);

// Bytes in a file; 0 when it cannot be read.
std::uint64_t FileBytes(const std::string& path);

}  // namespace gw
