#pragma once
// The UDP exchanges of the test run with the suite's services on 127.0.0.1.
#include <cstdint>
#include <string>

#include "common/TextView.h"
#include "platform/SocketApi.h"

namespace gw {

// Opens the non-blocking test socket bound to 127.0.0.1; writes "OK\n" or
// reports the failure. Empty handle on failure.
SocketHandle OpenTestSocket(TextView& view);

// Sends the bytes to 127.0.0.1:port; writes "SENT\n" or "FAILED\n". True when sent.
bool SendRequest(TextView& view, const SocketHandle& socket, std::uint32_t port, const std::string& bytes);
std::string VersionRequest();
std::string StartRequest(const std::string& servicePath);
std::string LoadRequest(const std::string& driverPath);

enum class ReplyOutcome { Valid, Timeout, ReceiveError };

struct Reply {
  ReplyOutcome outcome = ReplyOutcome::Timeout;
  std::string text;  // up to the received length (a zero byte ends it earlier)
  int length = 0;
  DatagramSource from;
  std::uint32_t elapsed = 0;
};

// Reply text as the log and the page show it: every control character (C0
// and DEL) as "\x" and two upper-case hex digits, so a datagram cannot start
// a line of its own; other bytes unchanged.
std::string VisibleText(const std::string& text);

// Waits up to 15 tries for a datagram from 127.0.0.1:port. "TIMEOUT\n" is
// written (red) on a time-out; on a time-out or a receive error the caller
// sets its failure flag: no valid reply, no passed exchange.
Reply AwaitReply(TextView& view, const SocketHandle& socket, std::uint32_t port, std::uint32_t baseTick);

void HandleVersionReplyA(TextView& view, const Reply& reply);
void HandleVersionReplyB(TextView& view, const Reply& reply);

enum class StartReplyKind { Started, NotStarted, Ignored3s, Ignored10s, Unknown };
StartReplyKind HandleStartReply(TextView& view, const Reply& reply);

}  // namespace gw
