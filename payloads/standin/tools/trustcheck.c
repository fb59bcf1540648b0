/* Test helper: the services' file check on its own.
 *   trustcheck <full path> [hold-ms]
 * Prints "trusted" or "refused" (the check's log lines, reasons included, go
 * to standard error). A trusted file is held open
 * with the folders on its path, as the services hold it while they start it: for hold-ms milliseconds
 * (default 0), after printing "held" and flushing, so that a test can try to
 * change the file meanwhile. Exit code 0 trusted, 1 refused, 2 usage. */
#include "../svcbase.h"
#include "../svctrust.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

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
    if (argc < 2 || argc > 3) {
        fputs("usage: trustcheck <full path> [hold-ms]\n", stderr);
        return 2;
    }
    if (!svc_hold_trusted(argv[1], &held)) {
        puts("refused");
        return 1;
    }
    puts("trusted");
    if (argc == 3) {
        puts("held");
        fflush(stdout);
        Sleep((DWORD)strtoul(argv[2], NULL, 10));
    }
    svc_release(&held);
    return 0;
}
