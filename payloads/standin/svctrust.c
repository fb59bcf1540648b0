/* svcbase.h first: winsock2.h must come before windows.h. */
#include "svcbase.h"
#include "svctrust.h"
#include "suite_version.h"

#include <softpub.h>
#include <winver.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <stdio.h>

#include <string.h>
#include <wchar.h>

/* Only a plain full path names the same file for us and for the service
 * control manager, which resolves it again later: a drive letter, no quotes,
 * nothing that GetFullPathName would rewrite (relative parts, "..", "/"). */
static BOOL plain_full_path(const char *path)
{
    char full[MAX_PATH];
    DWORD n;
    if (!((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) ||
        path[1] != ':' || path[2] != '\\' || strchr(path, '"'))
        return FALSE;
    n = GetFullPathNameA(path, sizeof full, full, NULL);
    return n > 0 && n < sizeof full && strcmp(full, path) == 0;
}

/* The open file must be the one the path names with no link in between: a
 * symbolic link or junction could be re-pointed while we hold its target. */
static BOOL handle_is_path(HANDLE file, const WCHAR *path)
{
    WCHAR final[MAX_PATH + 8];
    const WCHAR *p = final;
    BY_HANDLE_FILE_INFORMATION info;
    DWORD n;

    if (!GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return FALSE;
    n = GetFinalPathNameByHandleW(file, final, MAX_PATH + 8, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= MAX_PATH + 8)
        return FALSE;
    if (wcsncmp(p, L"\\\\?\\", 4) == 0)
        p += 4;
    return CompareStringOrdinal(p, -1, path, -1, TRUE) == CSTR_EQUAL;
}

/* The chain policy check that WinVerifyTrust may leave out (Wine does for
 * signer certificates signed with SHA-256): the signer's chain, built at the
 * time the signature is judged at, must reach a trusted root and allow code
 * signing. */
static BOOL signer_chain_trusted(const CRYPT_PROVIDER_SGNR *signer, PCCERT_CONTEXT cert)
{
    static LPSTR codeSigning[] = {szOID_PKIX_KP_CODE_SIGNING};
    CERT_CHAIN_PARA para;
    CERT_CHAIN_POLICY_PARA policy;
    CERT_CHAIN_POLICY_STATUS status;
    PCCERT_CHAIN_CONTEXT chain = NULL;
    FILETIME when = signer->sftVerifyAsOf;
    BOOL ok;

    ZeroMemory(&para, sizeof para);
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = codeSigning;
    /* The signature's own certificates may supply the intermediates; only the
     * system's root store can make the chain trusted. */
    if (!CertGetCertificateChain(NULL, cert, &when, cert->hCertStore, &para, 0, NULL, &chain)) {
        svc_log("cannot build the signer's certificate chain (error %lu)", GetLastError());
        return FALSE;
    }
    ZeroMemory(&policy, sizeof policy);
    policy.cbSize = sizeof policy;
    ZeroMemory(&status, sizeof status);
    status.cbSize = sizeof status;
    ok = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE, chain, &policy, &status);
    if (!ok || status.dwError != 0 || chain->TrustStatus.dwErrorStatus != CERT_TRUST_NO_ERROR) {
        svc_log("signer's certificate chain refused (policy %s, error 0x%08lx, chain status 0x%08lx)",
                ok ? "ran" : "failed", (unsigned long)status.dwError,
                (unsigned long)chain->TrustStatus.dwErrorStatus);
        ok = FALSE;
    }
    CertFreeCertificateChain(chain);
    return ok;
}

static BOOL signed_by_publisher(HANDLE file, const WCHAR *path)
{
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_FILE_INFO info;
    WINTRUST_DATA data;
    CRYPT_PROVIDER_DATA *prov;
    CRYPT_PROVIDER_SGNR *signer;
    WCHAR name[256];
    LONG rc;
    BOOL ok = FALSE;

    ZeroMemory(&info, sizeof info);
    info.cbStruct = sizeof info;
    info.pcwszFilePath = path;
    info.hFile = file; /* judge the bytes behind the handle we hold */
    ZeroMemory(&data, sizeof data);
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_SAFER_FLAG;

    rc = WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);
    if (rc != 0) {
        svc_log("signature not valid (WinVerifyTrust 0x%08lx)", (unsigned long)rc);
    } else if (!(prov = WTHelperProvDataFromStateData(data.hWVTStateData)) ||
               !(signer = WTHelperGetProvSignerFromChain(prov, 0, FALSE, 0)) ||
               signer->csCertChain == 0 || !signer->pasCertChain[0].pCert) {
        svc_log("signature holds no signer certificate");
    } else if (!CertGetNameStringW(signer->pasCertChain[0].pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0,
                                   NULL, name, sizeof name / sizeof name[0]) ||
               wcscmp(name, GW_PUBLISHER) != 0) {
        svc_log("signed by someone else, not by the suite's publisher");
    } else {
        ok = signer_chain_trusted(signer, signer->pasCertChain[0].pCert);
    }

    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);
    return ok;
}

/* The image headers, read through the held handle: an i386 image of the
 * part's kind. A driver is a native image; GlntWchB is a Win32 program, not
 * a library. */
static BOOL image_is_part(HANDLE file, svc_part part)
{
    unsigned char head[1024];
    OVERLAPPED at;
    DWORD got = 0, peAt;
    const IMAGE_NT_HEADERS32 *nt;

    ZeroMemory(&at, sizeof at); /* from offset 0, whatever the file pointer */
    if (!ReadFile(file, head, sizeof head, &got, &at) || got < sizeof(IMAGE_DOS_HEADER))
        return FALSE;
    if (((const IMAGE_DOS_HEADER *)head)->e_magic != IMAGE_DOS_SIGNATURE)
        return FALSE;
    peAt = (DWORD)((const IMAGE_DOS_HEADER *)head)->e_lfanew;
    if (peAt > got || got - peAt < sizeof(IMAGE_NT_HEADERS32))
        return FALSE;
    nt = (const IMAGE_NT_HEADERS32 *)(head + peAt);
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->FileHeader.Machine != IMAGE_FILE_MACHINE_I386 ||
        nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC ||
        !(nt->FileHeader.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE))
        return FALSE;
    if (part == GW_PART_DRIVER_K)
        return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_NATIVE;
    return !(nt->FileHeader.Characteristics & IMAGE_FILE_DLL) &&
           (nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI ||
            nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

/* One text of the version resource's first translation; empty when missing. */
static void version_text(const void *info, const WCHAR *name, WCHAR *out, size_t outCount)
{
    const WORD *translation;
    const WCHAR *value;
    UINT len = 0;
    WCHAR query[64];

    out[0] = L'\0';
    if (!VerQueryValueW(info, L"\\VarFileInfo\\Translation", (void **)&translation, &len) ||
        len < 2 * sizeof(WORD))
        return;
    _snwprintf(query, sizeof query / sizeof query[0], L"\\StringFileInfo\\%04x%04x\\%ls",
               translation[0], translation[1], name);
    query[sizeof query / sizeof query[0] - 1] = L'\0';
    if (VerQueryValueW(info, query, (void **)&value, &len) && len > 0 && len < outCount) {
        memcpy(out, value, len * sizeof(WCHAR));
        out[len] = L'\0';
    }
}

/* The version resource says which part of which release the file is. The
 * file is held (no writer, no rename), so the path still names it. */
static BOOL version_is_part(const WCHAR *path, svc_part part)
{
    const WCHAR *name = part == GW_PART_DRIVER_K ? L"GlntWchK" : L"GlntWchB";
    VS_FIXEDFILEINFO *fixed;
    UINT len = 0;
    DWORD size, ignored = 0;
    void *info;
    WCHAR product[64], internal[64];
    BOOL ok = FALSE;

    size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0 || size > 64 * 1024 || !(info = HeapAlloc(GetProcessHeap(), 0, size)))
        return FALSE;
    if (GetFileVersionInfoW(path, 0, size, info) &&
        VerQueryValueW(info, L"\\", (void **)&fixed, &len) && len >= sizeof *fixed &&
        fixed->dwSignature == VS_FFI_SIGNATURE) {
        version_text(info, L"ProductName", product, sizeof product / sizeof product[0]);
        version_text(info, L"InternalName", internal, sizeof internal / sizeof internal[0]);
        ok = fixed->dwFileVersionMS == MAKELONG(GW_SUITE_MINOR, GW_SUITE_MAJOR) &&
             fixed->dwFileVersionLS == MAKELONG(GW_SUITE_PATCH, GW_SUITE_BUILD) &&
             fixed->dwFileType == (part == GW_PART_DRIVER_K ? VFT_DRV : VFT_APP) &&
             (part != GW_PART_DRIVER_K || fixed->dwFileSubtype == VFT2_DRV_SYSTEM) &&
             wcscmp(product, L"" GW_SUITE_PRODUCT) == 0 && wcscmp(internal, name) == 0;
        if (!ok)
            svc_log("version resource: %ls %ls %u.%u.%u.%u, file type %lu",
                    product[0] ? product : L"(no product)", internal[0] ? internal : L"(no name)",
                    HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                    HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS),
                    (unsigned long)fixed->dwFileType);
    }
    HeapFree(GetProcessHeap(), 0, info);
    return ok;
}

void svc_release(svc_held_file *held)
{
    if (held->file != INVALID_HANDLE_VALUE)
        CloseHandle(held->file);
    held->file = INVALID_HANDLE_VALUE;
    while (held->folderCount > 0)
        CloseHandle(held->folders[--held->folderCount]);
}

/* Holds each folder below the drive's root, outermost first. Without
 * FILE_SHARE_DELETE nobody can rename or delete a folder while it is held;
 * the file's own open handle alone would not stop that everywhere (Wine lets
 * a folder holding an open file be renamed). */
static BOOL hold_folders(const WCHAR *path, svc_held_file *held)
{
    WCHAR folder[MAX_PATH];
    const WCHAR *sep;
    for (sep = wcschr(path + 3, L'\\'); sep; sep = wcschr(sep + 1, L'\\')) {
        HANDLE h;
        BY_HANDLE_FILE_INFORMATION info;
        size_t n = (size_t)(sep - path);
        if (held->folderCount == GW_MAX_HELD_FOLDERS || n >= MAX_PATH)
            return FALSE;
        memcpy(folder, path, n * sizeof(WCHAR));
        folder[n] = L'\0';
        h = CreateFileW(folder, FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                        NULL);
        if (h == INVALID_HANDLE_VALUE)
            return FALSE;
        held->folders[held->folderCount++] = h;
        if (!GetFileInformationByHandle(h, &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return FALSE;
    }
    return TRUE;
}

BOOL svc_hold_trusted(const char *path, svc_part part, svc_held_file *held)
{
    const char *partName = part == GW_PART_DRIVER_K ? "GlntWchK" : "GlntWchB";
    WCHAR wide[MAX_PATH];

    held->file = INVALID_HANDLE_VALUE;
    held->folderCount = 0;
    if (!plain_full_path(path) || !MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH)) {
        svc_log("refused %s: not a plain full path", path);
        return FALSE;
    }
    if (!hold_folders(wide, held)) {
        svc_log("refused %s: cannot hold the folders on its path (error %lu)", path, GetLastError());
        svc_release(held);
        return FALSE;
    }
    /* Readers only: no writer, no rename, no delete while we hold it. */
    held->file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (held->file == INVALID_HANDLE_VALUE) {
        svc_log("refused %s: cannot open it for reading alone (error %lu)", path, GetLastError());
    } else if (!handle_is_path(held->file, wide)) {
        svc_log("refused %s: not a plain file (a link, or a folder on the way is one)", path);
    } else if (!signed_by_publisher(held->file, wide)) {
        svc_log("refused %s: not signed by the suite's publisher", path);
    } else if (!image_is_part(held->file, part)) {
        svc_log("refused %s: not the image of a %s", path,
                part == GW_PART_DRIVER_K ? "kernel driver" : "Win32 program");
    } else if (!version_is_part(wide, part)) {
        svc_log("refused %s: not %s of this release of the suite (%s)", path, partName,
                GW_SUITE_VERSION_TEXT);
    } else {
        svc_log("signature of %s verified", path);
        return TRUE;
    }
    svc_release(held);
    return FALSE;
}
