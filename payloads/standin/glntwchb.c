/* GlntWchB stand-in: answers version requests and loads the GlntWchK driver on
 * request, from a file signed by the suite's publisher only. */
#include "svcbase.h"
#include "svctrust.h"

#include <stdio.h>
#include <string.h>

#define KEY_B "SOFTWARE\\Quorvale\\GlntWchB"
#define START_TIMEOUT_MS 10000u

/* Requests refused as malformed or because their file could not be
 * authenticated, since this process started; the version reply reports them
 * as GlntWchA's does. */
static DWORD g_authFailures;

static void count_failed_authentication(const char *why)
{
    g_authFailures++;
    svc_log("failed authentication #%lu: %s", (unsigned long)g_authFailures, why);
}

static BOOL on_started(unsigned short port)
{
    DWORD previous = 0, instance;
    svc_reg_get_dword(KEY_B, "Instance", &previous);
    /* Every start must be told apart from the one before, even after a wrap. */
    instance = previous + 1;
    if (instance == 0)
        instance = 1;
    svc_log("instance %lu", (unsigned long)instance);
    /* The new Instance tells setup that this start is complete: the Port it
     * reads after seeing it must already be this one's. */
    return svc_reg_set_dword(KEY_B, "Port", port) &&
           svc_reg_set_dword(KEY_B, "Instance", instance);
}

/* The caller holds the driver file open (svc_hold_trusted) until this returns. */
static void start_driver(const char *path)
{
    SC_HANDLE scm, h;
    scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (!scm) {
        svc_log("cannot open the service control manager (error %lu)", GetLastError());
        return;
    }
    h = svc_prepare(scm, "GlntWchK", SERVICE_KERNEL_DRIVER, path);
    if (h) {
        if (!StartServiceA(h, 0, NULL) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
            svc_log("cannot start GlntWchK (error %lu)", GetLastError());
        else if (!svc_wait_state(h, SERVICE_RUNNING, START_TIMEOUT_MS))
            svc_log("GlntWchK did not reach RUNNING");
        else
            svc_log("GlntWchK started");
        CloseServiceHandle(h);
    }
    CloseServiceHandle(scm);
}

static void load_driver(const char *path)
{
    svc_held_file held;
    svc_log("load request for GlntWchK from %s", path);
    if (!svc_hold_trusted(path, GW_PART_DRIVER_K, &held)) {
        /* Nothing was touched: an existing GlntWchK stays as it is. */
        svc_log("load request refused");
        count_failed_authentication("load request refused");
        return;
    }
    start_driver(path);
    svc_release(&held);
}

static void on_datagram(SOCKET s, const char *data, int len, const struct sockaddr_in *from)
{
    if (len == 1 && data[0] == 'v') {
        char text[96];
        int n = snprintf(text, sizeof text, "GlntWchB %u (stand-in)", GW_STANDIN_VERSION);
        if (g_authFailures != 0)
            n += snprintf(text + n, sizeof text - n, " WARNING:%lu", (unsigned long)g_authFailures);
        svc_log("version request from %s:%u", inet_ntoa(from->sin_addr), ntohs(from->sin_port));
        svc_reply(s, from, text, n);
    } else if (data[0] == 'L') {
        char path[MAX_PATH];
        if (svc_arg_text(data, len, path, sizeof path) && (int)strlen(path) == len - 1) {
            load_driver(path);
        } else {
            svc_log("load request without a usable path (%d bytes)", len);
            count_failed_authentication("malformed load request");
        }
    } else {
        svc_log("ignored %d unknown bytes from %s:%u", len, inet_ntoa(from->sin_addr),
                ntohs(from->sin_port));
        count_failed_authentication("unknown request");
    }
}

int main(void)
{
    static const gw_service svc = {"GlntWchB", on_started, on_datagram};
    return svc_run(&svc);
}
