/* Client library stand-in (built twice, as gwcl.dll and gwag.dll). */
#include <windows.h>

#ifndef GW_CLIENT_VERSION
/* Used only when the build sets no value of its own, so each of the two builds can report a
   different version and name. */
#define GW_CLIENT_VERSION 1031
#endif
#ifndef GW_CLIENT_NAME
#define GW_CLIENT_NAME "gwclient"
#endif

__declspec(dllexport) DWORD __cdecl GwClientVersion(void)
{
    return GW_CLIENT_VERSION;
}

__declspec(dllexport) const char *__cdecl GwClientName(void)
{
    return GW_CLIENT_NAME;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    /* Only process attach is acted on; per-thread attach and detach calls are switched off. */
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    return TRUE;
}
