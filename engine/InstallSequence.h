#pragma once
// The install: the shared start, the checks before anything changes and the
// un-installer's record, then the removal of the earlier suite, the service
// executable and its check, the client files, the registration and start of
// GlntWchA, and the firewall rules.
#include "engine/RunEnd.h"

namespace gw {

RunEnd RunInstall(RunContext& run);

}  // namespace gw
