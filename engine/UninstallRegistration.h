#pragma once
#include <string>

namespace gw {

// Copies the running program into `folder` (the system directory when empty)
// and records it in the list of installed programs. Failures are silent.
void RegisterUninstaller(const std::string& folder);

}  // namespace gw
