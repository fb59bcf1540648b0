#pragma once
// Winsock 1.1 UDP on the loopback interface.
#include <cstdint>
#include <string>

#include "platform/Handle.h"

namespace gw {

constexpr int kSocketError = -1;
constexpr int kWsaEWouldBlock = 10035;
constexpr int kWsaEMsgSize = 10040;
constexpr int kWsaEConnReset = 10054;

struct DatagramSource {
  std::uint32_t address = 0;  // network byte order, as in sockaddr_in
  std::uint16_t port = 0;     // host byte order
  std::string DottedAddress() const;
};

std::uint32_t LoopbackAddress();  // inet_addr("127.0.0.1")

class SocketApi : public HandleCloser {
 public:
  virtual ~SocketApi() = default;
  // WSAStartup(0x0101); 0 on success.
  virtual int Startup() = 0;
  // socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP); empty on INVALID_SOCKET.
  virtual SocketHandle OpenUdp() = 0;
  // ioctlsocket(FIONBIO, 1); 0 on success.
  virtual int SetNonBlocking(const SocketHandle& socket) = 0;
  // setsockopt(SO_EXCLUSIVEADDRUSE, true): no other socket may bind the
  // same address and port, not even one that asks for SO_REUSEADDR.
  virtual int SetExclusiveAddress(const SocketHandle& socket) = 0;
  // bind to 127.0.0.1 port 0; kSocketError on failure.
  virtual int BindLoopback(const SocketHandle& socket) = 0;
  // sendto 127.0.0.1:port; bytes sent or kSocketError.
  virtual int SendTo(const SocketHandle& socket, std::uint16_t port, const void* data, int size) = 0;
  // recvfrom; bytes received or kSocketError (kWsaEMsgSize for a datagram
  // larger than the buffer, which is then gone).
  virtual int ReceiveFrom(const SocketHandle& socket, void* buffer, int size, DatagramSource& from) = 0;
  virtual int LastSocketError() = 0;
};

}  // namespace gw
