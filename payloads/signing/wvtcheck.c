/* Prints the WinVerifyTrust result for a file as 8 hex digits (0 = trusted).
 *   wvtcheck <file>
 * The exit code is 0 when trusted, 1 otherwise. */
#include <windows.h>
#include <softpub.h>
#include <wintrust.h>
#include <stdio.h>

/* Converts the ANSI path argument to wide characters and asks WinVerifyTrust for the generic
   verification, with no UI and no revocation checks, then prints the code it returns. A path that
   fails conversion, such as one longer than MAX_PATH, exits 2 like bad usage. */
int main(int argc, char **argv)
{
    WCHAR path[MAX_PATH];
    WINTRUST_FILE_INFO file;
    WINTRUST_DATA data;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG rc;

    if (argc != 2 || !MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path, MAX_PATH)) {
        fputs("usage: wvtcheck <file>\n", stderr);
        return 2;
    }
    ZeroMemory(&file, sizeof file);
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path;
    ZeroMemory(&data, sizeof data);
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    rc = WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);
    printf("%08lx\n", (unsigned long)rc);

    /* The second call, with the close action, frees the state kept by the verify call; its result
       is ignored. */
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);
    return rc == 0 ? 0 : 1;
}
