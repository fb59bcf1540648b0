#pragma once
#include "engine/RunSteps.h"

namespace gw {

// What an install can check before it changes anything, so that a
// re-install that cannot finish leaves the working suite alone: the game
// folder for the client files (a failure ends the process with exit code 6,
// as the client file steps would), and the new GlntWchA.exe, unpacked beside
// the old one and its signature checked while the old suite still runs.
// False when the run stops here (the new service is not good).
bool CheckBeforeChanging(RunContext& run);

}  // namespace gw
