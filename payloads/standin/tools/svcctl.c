/* Test helper: drives the service control manager from scripts.
 *   svcctl create <name> <binpath> [own|kernel]
 *   svcctl start|stop|delete <name>
 *   svcctl state <name>                     prints RUNNING, STOPPED, ... or MISSING
 *   svcctl wait <name> <state> <timeout-ms>   (also waits for the service to exist)
 *   svcctl config <name>                    prints "type=<n> start=<n> path=<binpath>"
 * Exit code 0 on success, 1 on a usage error, 2 on a failed call (the error is printed). */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* wait compares argv[3] with this word exactly, case included, so a state name not listed here
   never matches and the wait runs to its timeout. */
static const char *state_name(DWORD s)
{
    switch (s) {
    case SERVICE_STOPPED: return "STOPPED";
    case SERVICE_START_PENDING: return "START_PENDING";
    case SERVICE_STOP_PENDING: return "STOP_PENDING";
    case SERVICE_RUNNING: return "RUNNING";
    case SERVICE_CONTINUE_PENDING: return "CONTINUE_PENDING";
    case SERVICE_PAUSE_PENDING: return "PAUSE_PENDING";
    case SERVICE_PAUSED: return "PAUSED";
    default: return "UNKNOWN";
    }
}

static int fail(const char *what)
{
    /* Reads GetLastError first, so callers call fail straight after the failing call. The error
       goes to standard output; the usage text goes to standard error. */
    printf("%s failed: error %lu\n", what, GetLastError());
    return 2;
}

static int usage(void)
{
    fputs("usage: svcctl create <name> <binpath> [own|kernel] | start|stop|delete|state|config "
          "<name> | wait <name> <state> <timeout-ms>\n", stderr);
    return 1;
}

int main(int argc, char **argv)
{
    SC_HANDLE scm, h;
    SERVICE_STATUS st;
    const char *cmd, *name;
    int rc = 0;

    /* Every command takes a name in argv[2], so fewer than three arguments is a usage error before
       the manager is opened. */
    if (argc < 3)
        return usage();
    cmd = argv[1];
    name = argv[2];
    /* Full access is asked for every command, state included; when it is refused, every command
       exits 2. */
    scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (!scm)
        return fail("OpenSCManager");

    if (strcmp(cmd, "create") == 0) {
        DWORD type = SERVICE_WIN32_OWN_PROCESS;
        if (argc < 4)
            return usage();
        /* Any fourth argument other than kernel, own included, keeps the own-process type. The
           display name is the service name, and the service starts on demand. */
        if (argc > 4 && strcmp(argv[4], "kernel") == 0)
            type = SERVICE_KERNEL_DRIVER;
        h = CreateServiceA(scm, name, name, SERVICE_ALL_ACCESS, type, SERVICE_DEMAND_START,
                           SERVICE_ERROR_NORMAL, argv[3], NULL, NULL, NULL, NULL, NULL);
        if (!h)
            return fail("CreateService");
        CloseServiceHandle(h);
        return 0;
    }

    h = OpenServiceA(scm, name, SERVICE_ALL_ACCESS);
    /* A service that another one is about to create may not exist yet: wait
     * waits for it to appear too. */
    if (!h && strcmp(cmd, "wait") == 0 && argc == 5) {
        DWORD start = GetTickCount(), limit = (DWORD)strtoul(argv[4], NULL, 10);
        /* Polls every 50 ms only while the error is that the service does not exist. Any other
           error ends the loop with h null, and the check below reports it. Unsigned subtraction
           keeps the elapsed time right across a wrap of GetTickCount. */
        while (!h && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST &&
               GetTickCount() - start < limit) {
            Sleep(50);
            h = OpenServiceA(scm, name, SERVICE_ALL_ACCESS);
        }
    }
    if (!h) {
        /* Only state treats a missing service as a result. Every other command, wait after its
           timeout included, exits 2 here. */
        if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST && strcmp(cmd, "state") == 0) {
            puts("MISSING");
            return 0;
        }
        return fail("OpenService");
    }

    if (strcmp(cmd, "start") == 0) {
        if (!StartServiceA(h, 0, NULL))
            rc = fail("StartService");
    } else if (strcmp(cmd, "stop") == 0) {
        /* Only sends the stop control and returns without waiting for STOPPED. */
        if (!ControlService(h, SERVICE_CONTROL_STOP, &st))
            rc = fail("ControlService");
    } else if (strcmp(cmd, "delete") == 0) {
        /* The service is marked for deletion; it goes only once its handles, this one included,
           are closed. */
        if (!DeleteService(h))
            rc = fail("DeleteService");
    } else if (strcmp(cmd, "state") == 0) {
        if (!QueryServiceStatus(h, &st))
            rc = fail("QueryServiceStatus");
        else
            puts(state_name(st.dwCurrentState));
    } else if (strcmp(cmd, "wait") == 0 && argc == 5) {
        /* This timer starts afresh, so time spent waiting for the service to appear is not
           counted: with 5000 the command may take up to about 10 s. */
        DWORD start = GetTickCount(), limit = (DWORD)strtoul(argv[4], NULL, 10);
        for (;;) {
            if (!QueryServiceStatus(h, &st)) {
                rc = fail("QueryServiceStatus");
                break;
            }
            /* This is checked before the timeout, so a service already in the state succeeds even
               with a limit of 0. */
            if (strcmp(state_name(st.dwCurrentState), argv[3]) == 0)
                break;
            if (GetTickCount() - start >= limit) {
                /* Prints the last state seen, for example "still START_PENDING". */
                printf("still %s\n", state_name(st.dwCurrentState));
                rc = 2;
                break;
            }
            Sleep(50);
        }
    } else if (strcmp(cmd, "config") == 0) {
        /* A configuration needing more than 8192 bytes makes QueryServiceConfig fail, and the
           command exits 2. */
        static BYTE buf[8192];
        QUERY_SERVICE_CONFIGA *cfg = (QUERY_SERVICE_CONFIGA *)buf;
        DWORD need;
        if (!QueryServiceConfigA(h, cfg, sizeof buf, &need))
            rc = fail("QueryServiceConfig");
        else
            printf("type=%lu start=%lu path=%s\n", cfg->dwServiceType, cfg->dwStartType,
                   cfg->lpBinaryPathName);
    } else {
        /* An unknown command, or wait without exactly five arguments, lands here after the service
           was opened; both handles are still closed below. */
        rc = usage();
    }
    CloseServiceHandle(h);
    CloseServiceHandle(scm);
    return rc;
}
