#pragma once
// The one way into the Windows headers. No name in the program's interfaces is
// one that these headers turn into a macro for its A/W variant
// (scripts/check-interface-names.sh keeps it so), so every translation unit
// sees the same declarations whether or not it saw windows.h. The layer calls
// the narrow (...A) or wide (...W) functions by their full names.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
// psapi.dll's own exports rather than the K32 aliases in kernel32 (which would
// also turn EnumProcesses into a macro).
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 1
#endif

#include <windows.h>

#include <psapi.h>
#include <shlobj.h>
