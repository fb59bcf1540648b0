/* Watches the program's windows for a keyboard-only test, in the same Wine
 * prefix (inside the virtual desktop no X tool can see them):
 *
 *   winwait.exe <title> [button] [timeout_ms] [any]
 *
 * Waits until the active window bears <title> and, when <button> is given,
 * holds a visible, enabled button with that text (as "&Next >"). With "any"
 * the window need not be active and the button need not be enabled. Prints
 * one line: the window's rectangle, the button's rectangle (screen
 * coordinates, 0 0 0 0 without one), whether the window takes input, whether
 * the button is enabled, and the class and text of the control that has the
 * keyboard focus. Exit code 0, or
 * 1 after the time-out. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *wantButton;
static HWND foundButton;

static BOOL CALLBACK FindButton(HWND child, LPARAM unused) {
  char text[256];
  (void)unused;
  GetWindowTextA(child, text, sizeof text);
  if (strcmp(text, wantButton) == 0 && IsWindowVisible(child)) {
    foundButton = child;
    return FALSE;
  }
  return TRUE;
}

int main(int argc, char **argv) {
  const char *title;
  int timeout, waited, any;
  if (argc < 2) return 2;
  title = argv[1];
  wantButton = argc > 2 && argv[2][0] != '\0' ? argv[2] : NULL;
  timeout = argc > 3 ? atoi(argv[3]) : 60000;
  any = argc > 4 && strcmp(argv[4], "any") == 0;
  for (waited = 0; waited <= timeout; waited += 100) {
    GUITHREADINFO info;
    HWND window = NULL;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    GetGUIThreadInfo(0, &info);
    if (any) {
      window = FindWindowA(NULL, title);
    } else if (info.hwndActive != NULL) {
      char text[512];
      GetWindowTextA(info.hwndActive, text, sizeof text);
      if (strcmp(text, title) == 0) window = info.hwndActive;
    }
    if (window != NULL) {
      foundButton = NULL;
      if (wantButton != NULL) EnumChildWindows(window, FindButton, 0);
      if (wantButton == NULL || (foundButton != NULL && (any || IsWindowEnabled(foundButton)))) {
        RECT w, b = {0, 0, 0, 0};
        char focusClass[64] = "", focusText[48] = "";
        GetWindowRect(window, &w);
        if (foundButton != NULL) GetWindowRect(foundButton, &b);
        if (info.hwndFocus != NULL) {
          GetClassNameA(info.hwndFocus, focusClass, sizeof focusClass);
          GetWindowTextA(info.hwndFocus, focusText, sizeof focusText);
        }
        printf("%ld %ld %ld %ld %ld %ld %ld %ld %d %d %s|%s\n", w.left, w.top, w.right - w.left, w.bottom - w.top,
               b.left, b.top, b.right - b.left, b.bottom - b.top, IsWindowEnabled(window) != 0,
               foundButton != NULL && IsWindowEnabled(foundButton), focusClass, focusText);
        return 0;
      }
    }
    Sleep(100);
  }
  return 1;
}
