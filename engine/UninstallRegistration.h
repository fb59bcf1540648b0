#pragma once
#include <string>

namespace gw {

// Copies the running program into `folder` (the system directory when empty)
// and records it in the list of installed programs. Failures are silent.
void RegisterUninstaller(const std::string& folder);

// The values written after the six of the entry's first form, for the
// un-install to remove as well.
constexpr const char* kUninstallEntryDetails[] = {"QuietUninstallString", "DisplayIcon", "EstimatedSize",
                                                  "NoModify",             "NoRepair",    "InstallLocation"};

}  // namespace gw
