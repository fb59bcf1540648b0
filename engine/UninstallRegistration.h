#pragma once
#include <string>

#include "common/TextView.h"

namespace gw {

// Copies the running program into `folder` (the system directory when empty)
// and records it in the list of installed programs. The entry only ever
// names a copy that is really there and that only administrators can
// change: when the copy into `folder` fails, or others than administrators
// could change it there, the one in the system directory is named instead;
// when that cannot be made, the earlier entry stays as it was. Each is said
// in a WARNING line to `view` and the setup log; other failures are silent.
void RegisterUninstaller(const std::string& folder, TextView* view = nullptr);

// The values written after the six of the entry's first form, for the
// un-install to remove as well.
constexpr const char* kUninstallEntryDetails[] = {"QuietUninstallString", "DisplayIcon", "EstimatedSize", "NoModify",
                                                  "NoRepair",             "InstallLocation", "InstallDate"};

}  // namespace gw
