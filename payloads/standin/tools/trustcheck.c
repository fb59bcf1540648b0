/* Test helper: the services' file check on its own.
 *   trustcheck <GlntWchB|GlntWchK> <full path> [hold-ms]
 * Checks the file as GlntWchA checks a GlntWchB to start (GlntWchB) or as
 * GlntWchB checks a driver to load (GlntWchK). Prints "trusted" or "refused" (the check's log lines, reasons included, go
 * to standard error). A trusted file is held open
 * with the folders on its path, as the services hold it while they start it: for hold-ms milliseconds
 * (default 0), after printing "held" and flushing, so that a test can try to
 * change the file meanwhile. Exit code 0 trusted, 1 refused, 2 usage. */
#include "../svcbase.h"
#include "../svctrust.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The services log to their files; here the lines go to standard error. */
void svc_log(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fputc('\n', stderr);
}

int main(int argc, char **argv)
{
    svc_held_file held;
    svc_part part;
    if (argc < 3 || argc > 4 || (strcmp(argv[1], "GlntWchB") != 0 && strcmp(argv[1], "GlntWchK") != 0)) {
        fputs("usage: trustcheck <GlntWchB|GlntWchK> <full path> [hold-ms]\n", stderr);
        return 2;
    }
    part = strcmp(argv[1], "GlntWchK") == 0 ? GW_PART_DRIVER_K : GW_PART_SERVICE_B;
    if (!svc_hold_trusted(argv[2], part, &held)) {
        puts("refused");
        return 1;
    }
    puts("trusted");
    if (argc == 4) {
        puts("held");
        fflush(stdout);
        Sleep((DWORD)strtoul(argv[3], NULL, 10));
    }
    svc_release(&held);
    return 0;
}
