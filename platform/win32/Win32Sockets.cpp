// Winsock 1.1 UDP on the loopback interface (wsock32). WSACleanup is never
// called: the socket layer stays up until the process ends.
#include "platform/win32/WinApi.h"

#include <winsock.h>

#include <cstring>

#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinHandle.h"

namespace gw {

namespace {

// SO_EXCLUSIVEADDRUSE as winsock2.h defines it; winsock.h (version 1.1) lacks
// the name, wsock32 passes the option on all the same.
constexpr int kExclusiveAddressUse = static_cast<int>(~SO_REUSEADDR);

// Zeroed first so that sin_zero is clear. The port is stored in network byte order, and port 0
// lets the system pick a free port, which BindLoopback relies on.
sockaddr_in LoopbackEndpoint(std::uint16_t port) {
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = ::htons(port);
  address.sin_addr.s_addr = ::inet_addr("127.0.0.1");
  return address;
}

// SOCKET is an unsigned integer rather than a pointer, so it converts to and from RawHandle with a
// plain cast instead of FromRaw.
SOCKET AsSocket(const SocketHandle& handle) { return static_cast<SOCKET>(handle.get()); }

class Win32Sockets final : public SocketApi {
 public:
  // Asks for version 1.1 and returns zero or WSAStartup's error code. It must succeed before any
  // other call here.
  int Startup() override {
    WSADATA data;
    return ::WSAStartup(0x0101, &data);
  }

  // INVALID_SOCKET becomes an empty handle, and LastSocketError then gives the reason.
  SocketHandle OpenUdp() override {
    SOCKET created = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (created == INVALID_SOCKET) return {};
    return SocketHandle(static_cast<RawHandle>(created), this);
  }

  // Once this is set, ReceiveFrom returns SOCKET_ERROR with WSAEWOULDBLOCK when no datagram is
  // waiting, instead of blocking.
  int SetNonBlocking(const SocketHandle& socket) override {
    u_long on = 1;
    return ::ioctlsocket(AsSocket(socket), FIONBIO, &on);
  }

  int SetExclusiveAddress(const SocketHandle& socket) override {
    BOOL on = TRUE;
    return ::setsockopt(AsSocket(socket), SOL_SOCKET, kExclusiveAddressUse, reinterpret_cast<const char*>(&on),
                        sizeof on);
  }

  int BindLoopback(const SocketHandle& socket) override {
    sockaddr_in address = LoopbackEndpoint(0);
    return ::bind(AsSocket(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }

  // Returns the number of bytes sent or SOCKET_ERROR, whose cause LastSocketError reports.
  int SendTo(const SocketHandle& socket, std::uint16_t port, const void* data, int size) override {
    sockaddr_in address = LoopbackEndpoint(port);
    return ::sendto(AsSocket(socket), static_cast<const char*>(data), size, 0,
                    reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }

  int ReceiveFrom(const SocketHandle& socket, void* buffer, int size, DatagramSource& from) override {
    sockaddr_in sender;
    std::memset(&sender, 0, sizeof sender);
    int senderLength = sizeof sender;
    int received = ::recvfrom(AsSocket(socket), static_cast<char*>(buffer), size, 0,
                              reinterpret_cast<sockaddr*>(&sender), &senderLength);
    // from is filled only on success. The address stays in network byte order while the port
    // becomes host order, so bytes 0x1F 0x90 give 8080.
    if (received != SOCKET_ERROR) {
      from.address = sender.sin_addr.s_addr;
      from.port = ::ntohs(sender.sin_port);
    }
    return received;
  }

  int LastSocketError() override { return ::WSAGetLastError(); }

  // Only socket kinds are closed here; any other kind is ignored.
  void CloseRaw(HandleKind kind, RawHandle raw) override {
    if (kind == HandleKind::Socket) ::closesocket(static_cast<SOCKET>(raw));
  }
};

}  // namespace

SocketApi& Win32SocketApi() {
  static Win32Sockets sockets;
  return sockets;
}

}  // namespace gw
