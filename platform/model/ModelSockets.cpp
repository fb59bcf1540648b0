#include "platform/model/ModelSockets.h"

#include <algorithm>
#include <cstring>

namespace gw::model {

int ModelSockets::Fail(const char* call) {
  std::uint32_t error = 0;
  if (!core_.ShouldFail(call, &error)) return 0;
  lastSocketError_ = static_cast<int>(error);
  return static_cast<int>(error);
}

void ModelSockets::Deliver(std::uint16_t fromPort, const std::string& bytes, std::uint32_t delayMs) {
  ModelDatagram datagram{bytes, {LoopbackAddress(), fromPort}};
  if (delayMs == 0) {
    inbox.push_back(datagram);
  } else {
    core_.After(delayMs, [this, datagram] { inbox.push_back(datagram); });
  }
}

int ModelSockets::Startup() {
  ++startups;
  return Fail("WSAStartup");
}

SocketHandle ModelSockets::OpenUdp() {
  if (Fail("socket")) return {};
  ++openSockets;
  return SocketHandle(0x300 + openSockets, this);
}

int ModelSockets::SetNonBlocking(const SocketHandle&) { return Fail("ioctlsocket") ? kSocketError : 0; }
int ModelSockets::SetExclusiveAddress(const SocketHandle&) {
  if (Fail("setsockopt")) return kSocketError;
  exclusiveAddress = true;
  return 0;
}
int ModelSockets::BindLoopback(const SocketHandle&) { return Fail("bind") ? kSocketError : 0; }

int ModelSockets::SendTo(const SocketHandle&, std::uint16_t port, const void* data, int size) {
  if (Fail("sendto")) return kSocketError;
  std::string bytes(static_cast<const char*>(data), static_cast<std::size_t>(size));
  sent.push_back({port, bytes});
  auto listener = listeners.find(port);
  if (listener != listeners.end()) listener->second(bytes);
  return size;
}

int ModelSockets::ReceiveFrom(const SocketHandle&, void* buffer, int size, DatagramSource& from) {
  if (Fail("recvfrom")) return kSocketError;
  if (!receiveErrors.empty()) {
    lastSocketError_ = receiveErrors.front();
    receiveErrors.pop_front();
    return kSocketError;
  }
  if (inbox.empty()) {
    lastSocketError_ = kWsaEWouldBlock;
    return kSocketError;
  }
  ModelDatagram datagram = inbox.front();
  inbox.pop_front();
  int n = std::min<int>(size, static_cast<int>(datagram.bytes.size()));
  std::memcpy(buffer, datagram.bytes.data(), static_cast<std::size_t>(n));
  from = datagram.from;
  // As Winsock: the buffer holds the first part, the rest is lost, and the
  // call fails.
  if (datagram.bytes.size() > static_cast<std::size_t>(size)) {
    lastSocketError_ = kWsaEMsgSize;
    return kSocketError;
  }
  return n;
}

void ModelSockets::CloseRaw(HandleKind, RawHandle) {
  core_.Record("closesocket");
  --openSockets;
}

}  // namespace gw::model
