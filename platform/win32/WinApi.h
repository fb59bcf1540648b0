#pragma once
// The one way into the Windows headers. The interfaces of the platform layer
// use the plain names of the calls they stand for (CopyFile, OpenService,
// CreateService, StartService, LookupPrivilegeValue, EnumProcesses, ...), which
// the Windows headers turn into macros for their A/W variants; they are undone
// here so that every translation unit sees the same class declarations. The
// layer always calls the narrow (...A) functions by their full names.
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

#undef CopyFile
#undef ReplaceFile
#undef CreateService
#undef OpenService
#undef OpenSCManager
#undef StartService
#undef LookupPrivilegeValue
#undef MessageBox
#undef EnumProcesses
#undef GetModuleBaseName
#undef Yield
