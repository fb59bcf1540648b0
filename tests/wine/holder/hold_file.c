/* Another program holding a file open, as a reader would, until it is
 * killed:
 *   hold_file.exe <path> none|read
 * "none" shares nothing with others; "read" lets them read but neither write
 * nor delete (nor rename) it. Prints "held" once the file is open; exit code
 * 3 (with the error) when it cannot be opened. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  DWORD share = strcmp(argv[2], "read") == 0 ? FILE_SHARE_READ : 0;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    printf("error %lu\n", GetLastError());
    fflush(stdout);
    return 3;
  }
  printf("held\n");
  fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
