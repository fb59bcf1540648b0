/* The suite starts and loads only its own code: a program or driver file must
 * carry a valid Authenticode signature of the suite's publisher, and it stays
 * open, so that nobody can change or replace it, until the service that runs
 * it has started. */
#ifndef GW_STANDIN_SVCTRUST_H
#define GW_STANDIN_SVCTRUST_H

#include <windows.h>

#define GW_PUBLISHER L"Quorvale, Inc."

#define GW_MAX_HELD_FOLDERS 32

/* The parts of the suite that one service starts or loads for another. */
typedef enum svc_part {
    GW_PART_SERVICE_B, /* GlntWchB.exe: a Win32 program */
    GW_PART_DRIVER_K   /* GlntWchK.sys: a kernel driver */
} svc_part;

/* A checked file and the folders on its path, held open so that the path
 * keeps naming that very file. */
typedef struct svc_held_file {
    HANDLE file;
    HANDLE folders[GW_MAX_HELD_FOLDERS];
    int folderCount;
} svc_held_file;

/* Opens every folder on path (a full path such as C:\dir\file.exe) so that
 * none can be renamed or deleted, and the file itself for reading, shared
 * with readers only: while it is held nobody can write, rename or delete it,
 * and the path cannot be made to lead elsewhere. Then checks through that
 * handle that the file carries a valid Authenticode signature (WinVerifyTrust,
 * whole chain), that the signer's name is exactly GW_PUBLISHER, and that the
 * signer's chain passes the Authenticode chain policy up to a trusted root;
 * and that the file is the part asked for, of this release of the suite:
 * its image type (a Win32 program for GlntWchB, a native image for the
 * driver) and its version resource (product, InternalName, file type and
 * file version). Any other file the publisher ever signed (another part, a
 * library, an older release) is refused.
 * Returns TRUE with everything held until svc_release, which the caller calls
 * once the file's service runs; FALSE with the reason logged and nothing
 * held. */
BOOL svc_hold_trusted(const char *path, svc_part part, svc_held_file *held);
void svc_release(svc_held_file *held);

#endif
