#pragma once
#include <string>

#include "common/TextView.h"

namespace gw {

// Copies the running program into `folder` (the system directory when empty)
// and records it in the list of installed programs. The entry only ever
// names a copy that is really there: when the copy into `folder` fails, the
// one in the system directory is tried; when that fails too, the earlier
// entry stays as it was. Either is said in a line to `view` and the setup
// log; other failures are silent.
void RegisterUninstaller(const std::string& folder, TextView* view = nullptr);

// The values written after the six of the entry's first form, for the
// un-install to remove as well.
constexpr const char* kUninstallEntryDetails[] = {"QuietUninstallString", "DisplayIcon", "EstimatedSize",
                                                  "NoModify",             "NoRepair",    "InstallLocation"};

}  // namespace gw
