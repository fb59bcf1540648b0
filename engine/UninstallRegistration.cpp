// STUB: replaced by the uninstall registration.
#include "engine/UninstallRegistration.h"

namespace gw {
void RegisterUninstaller(const std::string&) {}
}  // namespace gw
