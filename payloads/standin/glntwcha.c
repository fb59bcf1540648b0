/* GlntWchA stand-in: answers version requests and starts GlntWchB on request,
 * from a file signed by the suite's publisher only. The rules behind the
 * replies are described in README.md. */
#include "svcbase.h"
#include "svctrust.h"

#include <stdio.h>
#include <string.h>

#define KEY_A "SOFTWARE\\Quorvale\\GlntWchA"
#define RETRY_IGNORE_MS 3000u
#define RETRY_AFTER_FAILURE_MS 10000u
#define START_TIMEOUT_MS 10000u

/* Outcome of the last start request that was carried out (ignored ones do not count). */
static BOOL g_haveLastStart;
static DWORD g_lastStartDone;
static BOOL g_lastStartFailed;
/* Start requests refused because their file could not be authenticated,
 * since this process started; the version reply reports them. */
static DWORD g_authFailures;

static BOOL on_started(unsigned short port)
{
    return svc_reg_set_dword(KEY_A, "Version", GW_STANDIN_VERSION) &&
           svc_reg_set_dword(KEY_A, "Port", port);
}

/* The caller holds the file open (svc_hold_trusted) until this returns, so the
 * service control manager starts the very file that was checked. */
static BOOL start_glntwchb(const char *path)
{
    char bin[MAX_PATH + 8];
    SC_HANDLE scm, h;
    BOOL ok = FALSE;

    /* An unquoted path with blanks would make the SCM try its prefixes first
     * (the path holds no quotes: svc_hold_trusted refuses them). */
    if (strchr(path, ' '))
        snprintf(bin, sizeof bin, "\"%s\"", path);
    else
        snprintf(bin, sizeof bin, "%s", path);

    scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (!scm) {
        svc_log("cannot open the service control manager (error %lu)", GetLastError());
        return FALSE;
    }
    h = svc_prepare(scm, "GlntWchB", SERVICE_WIN32_OWN_PROCESS, bin);
    if (h) {
        if (!StartServiceA(h, 0, NULL) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
            svc_log("cannot start GlntWchB (error %lu)", GetLastError());
        else if (!svc_wait_state(h, SERVICE_RUNNING, START_TIMEOUT_MS))
            svc_log("GlntWchB did not reach RUNNING");
        else
            ok = TRUE;
        CloseServiceHandle(h);
    }
    CloseServiceHandle(scm);
    return ok;
}

static void on_start_request(SOCKET s, const char *data, int len,
                             const struct sockaddr_in *from)
{
    char path[MAX_PATH];
    DWORD since;

    if (g_haveLastStart) {
        since = GetTickCount() - g_lastStartDone;
        if (since < RETRY_IGNORE_MS) {
            svc_log("start request ignored: previous one %lu ms ago", (unsigned long)since);
            svc_reply(s, from, "l2", 2);
            return;
        }
        if (g_lastStartFailed && since < RETRY_AFTER_FAILURE_MS) {
            svc_log("start request ignored: previous one failed %lu ms ago",
                    (unsigned long)since);
            svc_reply(s, from, "l3", 2);
            return;
        }
    }

    if (!svc_arg_text(data, len, path, sizeof path)) {
        svc_log("start request without a usable path");
        g_lastStartFailed = TRUE;
    } else {
        svc_held_file held;
        svc_log("start request for GlntWchB from %s", path);
        if (!svc_hold_trusted(path, &held)) {
            g_authFailures++;
            svc_log("failed authentication #%lu", (unsigned long)g_authFailures);
            g_lastStartFailed = TRUE;
        } else {
            g_lastStartFailed = !start_glntwchb(path);
            svc_release(&held);
        }
    }
    g_haveLastStart = TRUE;
    g_lastStartDone = GetTickCount();
    svc_log("GlntWchB %s", g_lastStartFailed ? "did not start" : "started");
    svc_reply(s, from, g_lastStartFailed ? "l0" : "l1", 2);
}

static void on_datagram(SOCKET s, const char *data, int len, const struct sockaddr_in *from)
{
    if (len == 1 && data[0] == 'v') {
        char text[96];
        int n = snprintf(text, sizeof text, "GlntWchA %u (stand-in)", GW_STANDIN_VERSION);
        if (g_authFailures != 0)
            n += snprintf(text + n, sizeof text - n, " WARNING:%lu", (unsigned long)g_authFailures);
        svc_log("version request from %s:%u", inet_ntoa(from->sin_addr), ntohs(from->sin_port));
        svc_reply(s, from, text, n);
    } else if (data[0] == 'l') {
        on_start_request(s, data, len, from);
    } else {
        svc_log("ignored %d unknown bytes from %s:%u", len, inet_ntoa(from->sin_addr),
                ntohs(from->sin_port));
    }
}

int main(void)
{
    static const gw_service svc = {"GlntWchA", on_started, on_datagram};
    return svc_run(&svc);
}
