/* Shared skeleton of the two stand-in user-mode services: SCM plumbing,
 * the loopback UDP socket, the text log and the registry values. */
#ifndef GW_STANDIN_SVCBASE_H
#define GW_STANDIN_SVCBASE_H

#include <winsock2.h>
#include <windows.h>

#include "suite_version.h"

#define GW_STANDIN_VERSION ((unsigned)GW_SUITE_BUILD)
#define GW_MAX_DATAGRAM 1500

typedef struct gw_service {
    const char *name;   /* service name; also the log file's base name */
    /* Called once the socket is bound; returns FALSE to abort the start. */
    BOOL (*onStarted)(unsigned short port);
    /* One received datagram (len >= 1). */
    void (*onDatagram)(SOCKET s, const char *data, int len,
                       const struct sockaddr_in *from);
} gw_service;

/* Runs the service through the SCM; returns the process exit code. */
int svc_run(const gw_service *svc);

/* Appends one line to <system dir>\LogFiles\Glintwatch\<name>.log. */
void svc_log(const char *fmt, ...);

BOOL svc_reg_set_dword(const char *key, const char *value, DWORD data);
BOOL svc_reg_get_dword(const char *key, const char *value, DWORD *data);

/* Sends a reply to the request's sender; logs a failed send. */
void svc_reply(SOCKET s, const struct sockaddr_in *to, const char *data, int len);

/* Copies the text after the one-byte command into out (stops at a NUL byte).
 * Returns FALSE when it is empty or does not fit. */
BOOL svc_arg_text(const char *data, int len, char *out, size_t outSize);

/* Sleeps up to ms milliseconds; returns TRUE at once when a stop was requested. */
BOOL svc_stop_requested(DWORD ms);

/* Service control helpers used to drive the next stage of the suite. */
BOOL svc_wait_state(SC_HANDLE h, DWORD state, DWORD timeoutMs);
/* Stops a running service and waits for STOPPED (no-op when already stopped). */
BOOL svc_stop_and_wait(SC_HANDLE h, DWORD timeoutMs);
/* Opens the named service, creating it with the given type and binary path
 * when missing, or stopping it and pointing it at that path when present. */
SC_HANDLE svc_prepare(SC_HANDLE scm, const char *name, DWORD type, const char *binPath);

#endif
