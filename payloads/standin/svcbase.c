#include "svcbase.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

static const gw_service *g_svc;
static SERVICE_STATUS_HANDLE g_statusHandle;
static SERVICE_STATUS g_status;
static HANDLE g_stopEvent;
static CRITICAL_SECTION g_lock;
static DWORD g_checkPoint;

/* Each call rewrites the whole status: STOP and SHUTDOWN are accepted only while RUNNING, and each
   pending report gets the next checkpoint (1, 2, 3 ...) so the SCM sees progress, while RUNNING
   and STOPPED report 0. */
static void report(DWORD state, DWORD exitCode, DWORD waitHint)
{
    EnterCriticalSection(&g_lock);
    g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_status.dwCurrentState = state;
    g_status.dwWin32ExitCode = exitCode;
    g_status.dwServiceSpecificExitCode = 0;
    g_status.dwWaitHint = waitHint;
    g_status.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    g_status.dwCheckPoint =
        (state == SERVICE_RUNNING || state == SERVICE_STOPPED) ? 0 : ++g_checkPoint;
    SetServiceStatus(g_statusHandle, &g_status);
    LeaveCriticalSection(&g_lock);
}

void svc_log(const char *fmt, ...)
{
    char dir[MAX_PATH], path[MAX_PATH + 64], line[2048];
    SYSTEMTIME t;
    va_list ap;
    UINT n;
    int len;
    HANDLE f;
    DWORD written;

    n = GetSystemDirectoryA(dir, sizeof dir);
    /* GetSystemDirectoryA returns the needed size when the buffer is too small, which this test
       also rejects; the 32 spare characters cover the 20 added by the two folder names below. */
    if (n == 0 || n >= sizeof dir - 32)
        return;
    /* The folder may not exist yet on a fresh system; create both levels. */
    lstrcatA(dir, "\\LogFiles");
    CreateDirectoryA(dir, NULL);
    lstrcatA(dir, "\\Glintwatch");
    CreateDirectoryA(dir, NULL);
    /* Before svc_run has set g_svc the name falls back to GlntWch. */
    snprintf(path, sizeof path, "%s\\%s.log", dir, g_svc ? g_svc->name : "GlntWch");

    GetLocalTime(&t);
    len = snprintf(line, sizeof line, "%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu] ",
                   t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                   t.wMilliseconds, (unsigned long)GetCurrentProcessId());
    va_start(ap, fmt);
    /* vsnprintf returns the length it wanted, not what it wrote, so len can pass the buffer end;
       the clamp below then holds it at 2045 so CR LF land at 2045 and 2046, giving 2047 bytes. */
    len += vsnprintf(line + len, sizeof line - len - 2, fmt, ap);
    va_end(ap);
    if (len > (int)sizeof line - 3)
        len = (int)sizeof line - 3;
    line[len++] = '\r';
    line[len++] = '\n';

    EnterCriticalSection(&g_lock);
    /* The file is opened and closed around each line, under the lock, so lines from this process's
       threads are written whole; if it cannot be opened the line is dropped. */
    f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f != INVALID_HANDLE_VALUE) {
        WriteFile(f, line, (DWORD)len, &written, NULL);
        CloseHandle(f);
    }
    LeaveCriticalSection(&g_lock);
}

BOOL svc_reg_set_dword(const char *key, const char *value, DWORD data)
{
    HKEY h;
    /* Creating the key when missing lets the first write succeed on a fresh system. */
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, NULL, 0, KEY_SET_VALUE, NULL,
                              &h, NULL);
    if (rc != ERROR_SUCCESS) {
        svc_log("cannot open HKLM\\%s (error %ld)", key, rc);
        return FALSE;
    }
    rc = RegSetValueExA(h, value, 0, REG_DWORD, (const BYTE *)&data, sizeof data);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS) {
        svc_log("cannot write %s (error %ld)", value, rc);
        return FALSE;
    }
    return TRUE;
}

BOOL svc_reg_get_dword(const char *key, const char *value, DWORD *data)
{
    HKEY h;
    DWORD type, size = sizeof *data;
    LONG rc;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return FALSE;
    rc = RegQueryValueExA(h, value, NULL, &type, (BYTE *)data, &size);
    RegCloseKey(h);
    /* Succeeds only for a REG_DWORD of exactly four bytes; a missing key or value returns FALSE
       without writing to data. */
    return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof *data;
}

void svc_reply(SOCKET s, const struct sockaddr_in *to, const char *data, int len)
{
    if (sendto(s, data, len, 0, (const struct sockaddr *)to, sizeof *to) == SOCKET_ERROR)
        svc_log("reply to %s:%u failed (error %d)", inet_ntoa(to->sin_addr),
                ntohs(to->sin_port), WSAGetLastError());
}

BOOL svc_arg_text(const char *data, int len, char *out, size_t outSize)
{
    int i, n = 0;
    /* Byte 0 is the command and is skipped; copying stops at len or at the first NUL. Example:
       "Lab" with len 3 gives "ab" and n 2. The n + 1 test keeps a byte for the terminator, so text
       that fits only without it is refused. */
    for (i = 1; i < len && data[i] != '\0'; i++) {
        if ((size_t)n + 1 >= outSize)
            return FALSE;
        out[n++] = data[i];
    }
    out[n] = '\0';
    return n > 0;
}

BOOL svc_stop_requested(DWORD ms)
{
    /* Waiting on the stop event rather than sleeping lets a stop request cut short the poll delay
       in svc_wait_state. */
    return WaitForSingleObject(g_stopEvent, ms) == WAIT_OBJECT_0;
}

BOOL svc_wait_state(SC_HANDLE h, DWORD state, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    SERVICE_STATUS st;
    /* Polls every 100 ms; the unsigned tick subtraction stays correct across a GetTickCount wrap.
       It also gives up on a failed query, on the timeout or when this service is asked to stop. */
    for (;;) {
        if (!QueryServiceStatus(h, &st))
            return FALSE;
        if (st.dwCurrentState == state)
            return TRUE;
        /* A service that fell back to STOPPED will not reach RUNNING. */
        if (state == SERVICE_RUNNING && st.dwCurrentState == SERVICE_STOPPED)
            return FALSE;
        if (GetTickCount() - start >= timeoutMs)
            return FALSE;
        if (svc_stop_requested(100))
            return FALSE;
    }
}

BOOL svc_stop_and_wait(SC_HANDLE h, DWORD timeoutMs)
{
    SERVICE_STATUS st;
    if (!QueryServiceStatus(h, &st))
        return FALSE;
    if (st.dwCurrentState == SERVICE_STOPPED)
        return TRUE;
    /* ERROR_SERVICE_NOT_ACTIVE means it stopped between the query and the control, so it is not
       logged; in every case the wait for STOPPED follows. */
    if (!ControlService(h, SERVICE_CONTROL_STOP, &st) &&
        GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
        svc_log("stop request failed (error %lu)", GetLastError());
    return svc_wait_state(h, SERVICE_STOPPED, timeoutMs);
}

SC_HANDLE svc_prepare(SC_HANDLE scm, const char *name, DWORD type, const char *binPath)
{
    SC_HANDLE h = OpenServiceA(scm, name, SERVICE_ALL_ACCESS);
    if (!h) {
        DWORD err = GetLastError();
        if (err != ERROR_SERVICE_DOES_NOT_EXIST) {
            svc_log("cannot open service %s (error %lu)", name, err);
            return NULL;
        }
        /* A new service is demand-start, with its display name equal to its service name. */
        h = CreateServiceA(scm, name, name, SERVICE_ALL_ACCESS, type, SERVICE_DEMAND_START,
                           SERVICE_ERROR_NORMAL, binPath, NULL, NULL, NULL, NULL, NULL);
        if (!h)
            svc_log("cannot create service %s (error %lu)", name, GetLastError());
        else
            svc_log("created service %s: %s", name, binPath);
        return h;
    }
    /* The existing service is stopped before its configuration changes; a stop that times out is
       only logged and the re-point still goes ahead. */
    if (!svc_stop_and_wait(h, 10000))
        svc_log("service %s did not stop", name);
    /* Type, start type and binary path are replaced; SERVICE_NO_CHANGE keeps the error control. */
    if (!ChangeServiceConfigA(h, type, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, binPath, NULL,
                              NULL, NULL, NULL, NULL, NULL)) {
        svc_log("cannot re-point service %s (error %lu)", name, GetLastError());
        CloseServiceHandle(h);
        return NULL;
    }
    svc_log("re-pointed service %s: %s", name, binPath);
    return h;
}

static DWORD WINAPI control_handler(DWORD control, DWORD type, LPVOID data, LPVOID ctx)
{
    (void)type;
    (void)data;
    (void)ctx;
    switch (control) {
    /* Stop and shutdown only set the event; serve leaves its loop and service_main sends the final
       STOPPED report. */
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        report(SERVICE_STOP_PENDING, NO_ERROR, 3000);
        SetEvent(g_stopEvent);
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

static DWORD serve(void)
{
    WSADATA wsa;
    SOCKET s;
    struct sockaddr_in addr;
    int addrLen = sizeof addr;
    WSAEVENT sockEvent;
    HANDLE waits[2];
    char buf[GW_MAX_DATAGRAM + 1];
    DWORD err = NO_ERROR;

    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        svc_log("WSAStartup failed");
        return ERROR_NOT_READY;
    }
    s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        err = (DWORD)WSAGetLastError();
        svc_log("socket failed (error %lu)", err);
        WSACleanup();
        return err;
    }
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = inet_addr("127.0.0.1");
    addr.sin_port = 0;
    if (bind(s, (struct sockaddr *)&addr, sizeof addr) == SOCKET_ERROR ||
        getsockname(s, (struct sockaddr *)&addr, &addrLen) == SOCKET_ERROR) {
        err = (DWORD)WSAGetLastError();
        svc_log("bind failed (error %lu)", err);
        closesocket(s);
        WSACleanup();
        return err;
    }
    sockEvent = WSACreateEvent();
    /* Makes the socket non-blocking and signals sockEvent when data arrives, so one wait covers
       both stop and data. */
    WSAEventSelect(s, sockEvent, FD_READ);

    svc_log("listening on 127.0.0.1:%u", ntohs(addr.sin_port));
    /* A FALSE here ends the start before RUNNING is reported; service_main then reports STOPPED
       with ERROR_REGISTRY_IO_FAILED. */
    if (!g_svc->onStarted(ntohs(addr.sin_port))) {
        closesocket(s);
        WSACloseEvent(sockEvent);
        WSACleanup();
        return ERROR_REGISTRY_IO_FAILED;
    }
    report(SERVICE_RUNNING, NO_ERROR, 0);
    svc_log("running");

    waits[0] = g_stopEvent;
    waits[1] = sockEvent;
    for (;;) {
        DWORD w = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        /* The stop event or a failed wait ends serving. */
        if (w != WAIT_OBJECT_0 + 1)
            break;
        WSAResetEvent(sockEvent);
        /* Drain everything queued; the event is re-armed by each recvfrom. */
        for (;;) {
            struct sockaddr_in from;
            int fromLen = sizeof from;
            /* A datagram longer than GW_MAX_DATAGRAM fails with WSAEMSGSIZE, which is logged and
               ends this drain. */
            int n = recvfrom(s, buf, GW_MAX_DATAGRAM, 0, (struct sockaddr *)&from, &fromLen);
            if (n == SOCKET_ERROR) {
                int e = WSAGetLastError();
                /* WSAEWOULDBLOCK means the queue is empty; WSAECONNRESET reports an earlier reply
                   to a closed port and is skipped so draining goes on. */
                if (e != WSAEWOULDBLOCK && e != WSAECONNRESET)
                    svc_log("receive failed (error %d)", e);
                if (e != WSAECONNRESET)
                    break;
                continue;
            }
            /* Empty datagrams are dropped, which keeps onDatagram's len >= 1 promise. */
            if (n > 0)
                g_svc->onDatagram(s, buf, n, &from);
            /* Checking between datagrams keeps a steady stream of requests from delaying a stop. */
            if (WaitForSingleObject(g_stopEvent, 0) == WAIT_OBJECT_0)
                break;
        }
    }
    svc_log("stopping");
    closesocket(s);
    WSACloseEvent(sockEvent);
    WSACleanup();
    return NO_ERROR;
}

static void WINAPI service_main(DWORD argc, LPSTR *argv)
{
    DWORD rc;
    (void)argc;
    (void)argv;
    g_statusHandle = RegisterServiceCtrlHandlerExA(g_svc->name, control_handler, NULL);
    if (!g_statusHandle)
        return;
    /* Manual-reset, so once set it stays signalled for every later wait. */
    g_stopEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
    report(SERVICE_START_PENDING, NO_ERROR, 3000);
    svc_log("starting, version %u", GW_STANDIN_VERSION);
    /* Without the event serve is skipped and the creation error becomes the exit code. */
    rc = g_stopEvent ? serve() : GetLastError();
    svc_log("stopped%s", rc == NO_ERROR ? "" : " after a start failure");
    report(SERVICE_STOPPED, rc, 0);
}

int svc_run(const gw_service *svc)
{
    SERVICE_TABLE_ENTRYA table[2];
    g_svc = svc;
    InitializeCriticalSection(&g_lock);
    table[0].lpServiceName = (LPSTR)svc->name;
    table[0].lpServiceProc = service_main;
    table[1].lpServiceName = NULL;
    table[1].lpServiceProc = NULL;
    /* Blocks until the service has stopped; it fails at once when the program was not started by
       the SCM. */
    if (!StartServiceCtrlDispatcherA(table)) {
        DWORD err = GetLastError();
        if (err == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
            fprintf(stderr, "%s is a service; start it through the service control manager.\n",
                    svc->name);
        else
            fprintf(stderr, "%s: StartServiceCtrlDispatcher failed (error %lu)\n", svc->name,
                    err);
        return 1;
    }
    return 0;
}
