/* The unhardened control: imports version.dll the ordinary way, so Windows
 * (and Wine with "version=n,b") binds it from the program's own folder first.
 * A planted version.dll beside it runs its DllMain before main. */
#include <windows.h>

int main(void) {
  DWORD handle;
  return GetFileVersionInfoSizeW(L"C:\\windows\\system32\\kernel32.dll", &handle) ? 0 : 3;
}
