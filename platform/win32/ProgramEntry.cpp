// The first code of gwsvc.exe: its PE entry point (the link names it with
// -e, see CMakeLists.txt), ahead of mingw's C runtime start-up.
//
// The setup runs elevated from folders others can write to (Downloads, a
// game's folder). Windows looks for a DLL in the program's own folder first,
// so before anything can load a DLL by name the search is confined to the
// system directory. The loader has already bound the static imports at this
// point: kernel32 and msvcrt only, KnownDLLs, which Windows never takes from
// the program's folder; every other DLL is delay-loaded and so first loaded
// after this. Running here, rather than in a static constructor, means no
// constructor of the toolkit or the runtime can load one earlier.
//
// Only kernel32 is used: the C runtime is not started yet.
#include <windows.h>

extern "C" int WinMainCRTStartup(void);  // mingw's start-up for GUI programs

namespace {

void ConfineDllSearchToSystemDirectory() {
  // Windows 8 and later, Windows 7 with KB2533623: looked up, not imported, so
  // the program still starts where it is missing.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (setDefaultDllDirectories) setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Takes the current directory out of the search as well.
  ::SetDllDirectoryW(L"");
}

}  // namespace

extern "C" int GwEntry(void) {
  ConfineDllSearchToSystemDirectory();
  // comctl32: the toolkit asks which common controls are loaded before it
  // first calls one, as a static import would have had them loaded. By name,
  // so the manifest's side-by-side version 6 is the one taken.
  // msimg32, dbghelp: Wine's own DLLs bind these as delay-loaded imports by
  // the standard search (program folder first), past the confinement above;
  // once loaded from the system directory here, they are found loaded.
  static const wchar_t* const kLoadedFirst[] = {L"comctl32.dll", L"msimg32.dll", L"dbghelp.dll"};
  for (const wchar_t* dll : kLoadedFirst) ::LoadLibraryW(dll);
  return WinMainCRTStartup();
}
