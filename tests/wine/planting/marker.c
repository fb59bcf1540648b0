/* A DLL to plant beside a program: when anything loads it, its DllMain
 * creates C:\gwmarkers\<MARKER_NAME> (the folder must exist) and nothing else.
 * It imports from ntdll only, so it works under any planted name, kernel32
 * included. Every export (named in a .def file) is the same do-nothing stub:
 * the exports are there only so the loader accepts the DLL in place of the
 * real one.
 *
 *   i686-w64-mingw32-gcc -shared -nostdlib -e _DllMain@12 \
 *     -DMARKER_NAME=L\"version.dll\" -o version.dll marker.c exports.def -lntdll
 */
#include <windows.h>

typedef struct {
  USHORT Length, MaximumLength;
  PWSTR Buffer;
} MarkerUnicodeString;
typedef struct {
  ULONG Length;
  HANDLE RootDirectory;
  MarkerUnicodeString* ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor, SecurityQualityOfService;
} MarkerObjectAttributes;
typedef struct {
  LONG_PTR Status;
  ULONG_PTR Information;
} MarkerIoStatus;

__declspec(dllimport) LONG NTAPI NtCreateFile(HANDLE*, ACCESS_MASK, MarkerObjectAttributes*, MarkerIoStatus*,
                                              LARGE_INTEGER*, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
__declspec(dllimport) LONG NTAPI NtClose(HANDLE);

#define FILE_OVERWRITE_IF_ 5
#define FILE_SYNCHRONOUS_IO_NONALERT_ 0x20
#define FILE_NON_DIRECTORY_FILE_ 0x40

int gw_marker_stub(void) { return 0; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  static WCHAR path[] = L"\\??\\C:\\gwmarkers\\" MARKER_NAME;
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    MarkerUnicodeString name = {sizeof(path) - sizeof(WCHAR), sizeof(path), path};
    MarkerObjectAttributes attributes = {sizeof(attributes), NULL, &name, 0x40 /* case-insensitive */, NULL, NULL};
    MarkerIoStatus io;
    HANDLE file;
    if (NtCreateFile(&file, GENERIC_WRITE | SYNCHRONIZE, &attributes, &io, NULL, FILE_ATTRIBUTE_NORMAL,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OVERWRITE_IF_,
                     FILE_SYNCHRONOUS_IO_NONALERT_ | FILE_NON_DIRECTORY_FILE_, NULL, 0) >= 0)
      NtClose(file);
  }
  return TRUE;
}
