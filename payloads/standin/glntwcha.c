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

/* The limits on start requests hold per requester (address and port): a
 * requester is only ever held back by its own earlier requests, so no other
 * local process can make GlntWchA turn away setup's request. A request
 * refused as malformed or by the file check changes no limit. */
typedef struct requester {
    ULONG address;
    USHORT port;
    BOOL inUse;
    DWORD lastStartDone; /* when its last start that was carried out was answered */
    BOOL lastStartFailed;
} requester;
#define MAX_REQUESTERS 16
static requester g_requesters[MAX_REQUESTERS];
/* Requests refused as malformed or because their file could not be
 * authenticated, since this process started; the version reply reports them. */
static DWORD g_authFailures;

static void count_failed_authentication(const char *why, const char *path)
{
    g_authFailures++;
    svc_log("failed authentication #%lu: %s%s%s", (unsigned long)g_authFailures, why, path ? " " : "",
            path ? path : "");
}

/* The requester's entry, or NULL when none is recent enough to matter. */
static requester *find_requester(const struct sockaddr_in *from)
{
    int i;
    for (i = 0; i < MAX_REQUESTERS; i++) {
        requester *r = &g_requesters[i];
        if (r->inUse && r->address == from->sin_addr.s_addr && r->port == from->sin_port &&
            GetTickCount() - r->lastStartDone < RETRY_AFTER_FAILURE_MS)
            return r;
    }
    return NULL;
}

/* Records a carried-out start: in the requester's entry, else in a free or
 * expired one, else in place of the oldest. */
static void remember_requester(const struct sockaddr_in *from, BOOL failed)
{
    requester *slot = find_requester(from);
    DWORD now = GetTickCount();
    int i;
    for (i = 0; !slot && i < MAX_REQUESTERS; i++)
        if (!g_requesters[i].inUse || now - g_requesters[i].lastStartDone >= RETRY_AFTER_FAILURE_MS)
            slot = &g_requesters[i];
    if (!slot) {
        slot = &g_requesters[0];
        for (i = 1; i < MAX_REQUESTERS; i++)
            if (now - g_requesters[i].lastStartDone > now - slot->lastStartDone)
                slot = &g_requesters[i];
    }
    slot->inUse = TRUE;
    slot->address = from->sin_addr.s_addr;
    slot->port = from->sin_port;
    slot->lastStartDone = now;
    slot->lastStartFailed = failed;
}

static BOOL on_started(unsigned short port)
{
    return svc_reg_set_dword(KEY_A, "Version", GW_STANDIN_VERSION) &&
           svc_reg_set_dword(KEY_A, "Port", port);
}

/* A binary path for the SCM. An unquoted path with blanks would make the SCM
 * try its prefixes first (the path holds no quotes: svc_hold_trusted refuses
 * them, and our own folder has none). */
static void binary_path(const char *path, char *bin, size_t size)
{
    if (strchr(path, ' '))
        snprintf(bin, size, "\"%s\"", path);
    else
        snprintf(bin, size, "%s", path);
}

/* Once the start is over, GlntWchB's entry names the GlntWchB.exe installed
 * beside this program again, not the file of the request: that file may lie
 * in a folder that others can write, and whatever they put there later would
 * run as LocalSystem the next time the service is started by name. The
 * running GlntWchB is not affected. */
static void point_at_installed_copy(SC_HANDLE h)
{
    char self[MAX_PATH], bin[MAX_PATH + 8];
    char *slash;
    DWORD n = GetModuleFileNameA(NULL, self, sizeof self);
    if (n == 0 || n >= sizeof self - 16 || !(slash = strrchr(self, '\\'))) {
        svc_log("cannot name the installed GlntWchB");
        return;
    }
    lstrcpyA(slash + 1, "GlntWchB.exe");
    binary_path(self, bin, sizeof bin);
    if (!ChangeServiceConfigA(h, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, bin, NULL, NULL,
                              NULL, NULL, NULL, NULL))
        svc_log("cannot point GlntWchB at %s (error %lu)", bin, GetLastError());
    else
        svc_log("GlntWchB's entry names %s again", bin);
}

/* The caller holds the file open (svc_hold_trusted) until this returns, so the
 * service control manager starts the very file that was checked. */
static BOOL start_glntwchb(const char *path)
{
    char bin[MAX_PATH + 8];
    SC_HANDLE scm, h;
    BOOL ok = FALSE;

    binary_path(path, bin, sizeof bin);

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
        point_at_installed_copy(h);
        CloseServiceHandle(h);
    }
    CloseServiceHandle(scm);
    return ok;
}

static void on_start_request(SOCKET s, const char *data, int len,
                             const struct sockaddr_in *from)
{
    char path[MAX_PATH];
    const requester *earlier;
    svc_held_file held;
    BOOL failed;

    /* Malformed: refused at once, before any limit is looked at or set. */
    if (!svc_arg_text(data, len, path, sizeof path) || (int)strlen(path) != len - 1) {
        svc_log("start request from %s:%u without a usable path (%d bytes)", inet_ntoa(from->sin_addr),
                ntohs(from->sin_port), len);
        count_failed_authentication("malformed start request", NULL);
        svc_reply(s, from, "l0", 2);
        return;
    }

    earlier = find_requester(from);
    if (earlier) {
        DWORD since = GetTickCount() - earlier->lastStartDone;
        if (since < RETRY_IGNORE_MS) {
            svc_log("start request ignored: this requester's previous one %lu ms ago", (unsigned long)since);
            svc_reply(s, from, "l2", 2);
            return;
        }
        if (earlier->lastStartFailed) {
            svc_log("start request ignored: this requester's previous one failed %lu ms ago",
                    (unsigned long)since);
            svc_reply(s, from, "l3", 2);
            return;
        }
    }

    svc_log("start request for GlntWchB from %s", path);
    if (!svc_hold_trusted(path, GW_PART_SERVICE_B, &held)) {
        /* Nothing was touched: a running GlntWchB keeps running from its file. */
        count_failed_authentication("refused to start GlntWchB from", path);
        svc_reply(s, from, "l0", 2);
        return;
    }
    failed = !start_glntwchb(path);
    svc_release(&held);
    remember_requester(from, failed);
    svc_log("GlntWchB %s", failed ? "did not start" : "started");
    svc_reply(s, from, failed ? "l0" : "l1", 2);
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
        count_failed_authentication("unknown request", NULL);
    }
}

int main(void)
{
    static const gw_service svc = {"GlntWchA", on_started, on_datagram};
    return svc_run(&svc);
}
