/* Test helper standing for an attacker's program: whoever runs it leaves a
 * marker file, so a test can tell whether it ever ran.
 *   marker <file to create>
 * Started as a service (no arguments from the SCM) it writes C:\gw-marker.txt. */
#include <windows.h>

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "C:\\gw-marker.txt";
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written;
    if (f == INVALID_HANDLE_VALUE)
        return 2;
    WriteFile(f, "ran\r\n", 5, &written, NULL);
    CloseHandle(f);
    return 0;
}
