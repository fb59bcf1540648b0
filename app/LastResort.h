#pragma once
// The last resort for an exception nobody expected (an allocation that
// failed, a fault in the toolkit): the run ends at once with a code of its
// own, never waiting on the toolkit's Abort/Retry/Ignore box with the
// earlier suite half removed.
#include <string>

namespace gw {

// The exception being handled, as text ("std::bad_alloc").
std::string CurrentExceptionText();

// Names the failure in the setup log, shows a box unless no-display is set,
// and ends the process with exit code 8.
[[noreturn]] void EndOnUnexpectedFailure(const std::string& what);

// std::terminate ends the same way (an exception that reached a place it
// could not pass, such as a Windows callback).
void InstallLastResort();

}  // namespace gw
