#include "diagnostics/ServicePackets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/Messages.h"
#include "common/SetupLog.h"
#include "common/Transcript.h"
#include "common/WebAddresses.h"
#include "diagnostics/PumpWait.h"
#include "platform/Platform.h"

namespace gw {

namespace {

constexpr int kReceiveBufferSize = 1500;
constexpr int kReplyTries = 15;
constexpr int kPumpRoundsPerTry = 30;
constexpr int kPumpRoundsAfterVersion = 10;
constexpr long kWarningBoxThreshold = 3;

// Response times are unsigned tick differences printed with "%ld"; long is 32
// bits on the target, so the value is read back as a signed 32-bit number to
// print the same everywhere.
long AsPrintedLong(std::uint32_t elapsed) { return static_cast<long>(static_cast<std::int32_t>(elapsed)); }

// "Received %d bytes from %s:%d\n  Response = %ld (ms) " with what follows.
std::string ReceivedLine(const Reply& reply, const std::string& tail) {
  return Format("Received %d bytes from %s:%d\n  Response = %ld (ms) %s", reply.length,
                reply.from.DottedAddress().c_str(), static_cast<int>(reply.from.port),
                AsPrintedLong(reply.elapsed), tail.c_str());
}

std::string VersionLine(const Reply& reply) { return ReceivedLine(reply, "Version = " + VisibleText(reply.text) + "\n"); }

// The count directly after "WARNING:", read as atol would (strtol keeps an
// overlong number defined).
bool HasRepeatedAuthenticationWarning(const std::string& text) {
  static const char kMarker[] = "WARNING:";
  const std::size_t at = text.find(kMarker);
  if (at == std::string::npos) return false;
  return std::strtol(text.c_str() + at + sizeof kMarker - 1, nullptr, 10) >= kWarningBoxThreshold;
}

}  // namespace

std::string VisibleText(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

SocketHandle OpenTestSocket(TextView& view) {
  Transcript out(view);
  SocketApi& sockets = Os().sockets;
  // Each failure is reported before the socket is closed, while the last
  // error is still the failing call's.
  if (sockets.Startup() != 0) {
    ReportSystemError("Failed to create client socket", 0);
    return {};
  }
  SocketHandle socket = sockets.OpenUdp();
  if (!socket) {
    ReportSystemError("Failed to create client socket", 0);
    return {};
  }
  if (sockets.SetNonBlocking(socket) != 0) {
    ReportSystemError("Failed to enable non-blocking on the socket", 0);
    return {};
  }
  // So that no other program can bind the same port and read the replies
  // meant for the test (SO_REUSEADDR would let it).
  sockets.SetExclusiveAddress(socket);
  if (sockets.BindLoopback(socket) == kSocketError) {
    ReportSystemError("Failed to bind to a port", 0);
    return {};
  }
  out.Result(TextStyle::Good, "OK\n");
  return socket;
}

bool SendRequest(TextView& view, const SocketHandle& socket, std::uint32_t port, const std::string& bytes) {
  Transcript out(view);
  const int result =
      Os().sockets.SendTo(socket, static_cast<std::uint16_t>(port), bytes.data(), static_cast<int>(bytes.size()));
  const bool sent = result != kSocketError;
  // Both words are green: the reply wait that follows tells whether the
  // exchange worked.
  out.Result(TextStyle::Good, sent ? "SENT\n" : "FAILED\n");
  return sent;
}

std::string VersionRequest() { return "v"; }
std::string StartRequest(const std::string& servicePath) { return "l" + servicePath; }
std::string LoadRequest(const std::string& driverPath) { return "L" + driverPath; }

Reply AwaitReply(TextView& view, const SocketHandle& socket, std::uint32_t port, std::uint32_t baseTick) {
  Transcript out(view);
  SocketApi& sockets = Os().sockets;
  Reply reply;
  char buffer[kReceiveBufferSize];

  Os().ui.Pump();
  for (int tries = 0; tries < kReplyTries; ++tries) {
    DatagramSource from;
    int received = sockets.ReceiveFrom(socket, buffer, kReceiveBufferSize, from);
    if (received == kSocketError) {
      const int code = sockets.LastSocketError();
      // "Would block" is no data yet; "connection reset" is what UDP reports
      // after an earlier datagram met a closed port.
      if (code != kWsaEWouldBlock && code != kWsaEConnReset) {
        ReportSystemError("Receive on client socket failed", static_cast<std::uint32_t>(code));
        reply.outcome = ReplyOutcome::ReceiveError;
        return reply;
      }
      received = 0;
    }
    const std::uint32_t elapsed = Os().system.TickCount() - baseTick;

    if (received >= 1) {
      const char* begin = buffer;
      const char* end = begin + received;
      const std::string text(begin, std::find(begin, end, '\0'));
      if (from.port == port && from.address == LoopbackAddress()) {
        reply.outcome = ReplyOutcome::Valid;
        reply.text = text;
        reply.length = received;
        reply.from = from;
        reply.elapsed = elapsed;
        return reply;
      }
      out.Text(Format("ERROR:  Received %d UNKNOWN bytes from %s:%d\n  Response = %ld (ms) Response unknown (%s).\n",
                              received, from.DottedAddress().c_str(), static_cast<int>(from.port),
                              AsPrintedLong(elapsed), VisibleText(text).c_str()));
    }
    PumpWait(kPumpRoundsPerTry);
  }
  out.Result(TextStyle::Bad, "TIMEOUT\n");
  reply.outcome = ReplyOutcome::Timeout;
  return reply;
}

void HandleVersionReplyA(TextView& view, const Reply& reply) {
  Transcript out(view);
  out.Result(TextStyle::Good, "OK\n");
  // Shown in every mode: only the maker can sort this out, so the user must
  // hear of it even in an unattended run.
  if (HasRepeatedAuthenticationWarning(reply.text)) {
    ShowMessageAlways(std::string("  WARNING:  Glintwatch's services do not appear to loading properly.  Multiple "
                                  "failed attempts to authenticate the service were detected.  Please contact "
                                  "Quorvale via the trouble ticket system at:\n  ") +
                      "\"" + kTroubleTicketAddress + "\"" + ".");
  }
  out.Text(VersionLine(reply));
  PumpWait(kPumpRoundsAfterVersion);
}

void HandleVersionReplyB(TextView& view, const Reply& reply) {
  Transcript out(view);
  out.Result(TextStyle::Good, "OK\n");
  out.Text(VersionLine(reply));
}

StartReplyKind HandleStartReply(TextView& view, const Reply& reply) {
  Transcript out(view);
  out.Result(TextStyle::Good, "OK\n");
  const std::string& text = reply.text;
  const auto begins = [&text](const char* head) { return text.compare(0, 2, head) == 0; };
  if (begins("l1")) {
    out.Text(ReceivedLine(reply, "GlntWchB started.\n"));
    out.Text("  Load SUCCESSFUL.\n");
    return StartReplyKind::Started;
  }
  if (begins("l0")) {
    out.Text(ReceivedLine(reply, "GlntWchB DID NOT start.\n"));
    out.Text("  Load FAILED.\n");
    return StartReplyKind::NotStarted;
  }
  if (begins("l2")) {
    out.Text(ReceivedLine(reply, "GlntWchB DID NOT start.\n"));
    out.Text("  Load IGNORED. (3 seconds)\n");
    return StartReplyKind::Ignored3s;
  }
  if (begins("l3")) {
    out.Text(ReceivedLine(reply, "GlntWchB DID NOT start.\n"));
    out.Text("  Load IGNORED. (10 seconds)\n");
    return StartReplyKind::Ignored10s;
  }
  out.Text(ReceivedLine(reply, "Response unknown (" + VisibleText(text) + ").\n"));
  out.Text("  ERROR: Unknown packet returned.\n");
  return StartReplyKind::Unknown;
}

}  // namespace gw
