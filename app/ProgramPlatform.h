#pragma once
#include "platform/Platform.h"

namespace gw {

// The facilities the program runs on: the real Windows ones in gwsvc.exe,
// the in-memory model in the native test build.
Platform& ProgramPlatform();

}  // namespace gw
