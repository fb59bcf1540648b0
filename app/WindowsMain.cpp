// gwsvc.exe runs on the real Windows facilities.
#include "app/ProgramPlatform.h"

namespace gw {

Platform& ProgramPlatform() { return Win32Platform(); }

}  // namespace gw
