// Loopback UDP through Winsock 1.1: two sockets of the test talk to each
// other the way the test run talks to the services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinApi.h"
#include "platform/win32/WinTestSupport.h"

#include <winsock.h>

namespace gw {
namespace {

class Win32Sockets : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, sockets.Startup()); }

  SocketHandle Open() {
    SocketHandle socket = sockets.OpenUdp();
    EXPECT_TRUE(socket);
    EXPECT_EQ(0, sockets.SetNonBlocking(socket));
    EXPECT_EQ(0, sockets.SetExclusiveAddress(socket));
    EXPECT_NE(kSocketError, sockets.BindLoopback(socket));
    return socket;
  }

  static std::uint16_t PortOf(const SocketHandle& socket) {
    sockaddr_in bound;
    int length = sizeof bound;
    std::memset(&bound, 0, sizeof bound);
    ::getsockname(static_cast<SOCKET>(socket.get()), reinterpret_cast<sockaddr*>(&bound), &length);
    return ::ntohs(bound.sin_port);
  }

  // Polls the non-blocking socket for up to about a second.
  int Receive(const SocketHandle& socket, char* buffer, int size, DatagramSource& from) {
    for (int i = 0; i < 100; ++i) {
      int n = sockets.ReceiveFrom(socket, buffer, size, from);
      if (n != kSocketError) return n;
      lastError = sockets.LastSocketError();
      if (lastError != kWsaEWouldBlock && lastError != kWsaEConnReset) return n;
      ::Sleep(10);
    }
    return kSocketError;
  }

  SocketApi& sockets = Win32SocketApi();
  int lastError = 0;
};

TEST_F(Win32Sockets, NothingToReadWouldBlock) {
  SocketHandle socket = Open();
  char buffer[1500];
  DatagramSource from;
  EXPECT_EQ(kSocketError, sockets.ReceiveFrom(socket, buffer, sizeof buffer, from));
  EXPECT_EQ(kWsaEWouldBlock, sockets.LastSocketError());
}

TEST_F(Win32Sockets, DatagramsTravelOverLoopbackWithTheirSender) {
  SocketHandle client = Open();
  SocketHandle service = Open();
  const std::uint16_t clientPort = PortOf(client);
  const std::uint16_t servicePort = PortOf(service);
  ASSERT_NE(0, clientPort);
  ASSERT_NE(0, servicePort);

  EXPECT_EQ(1, sockets.SendTo(client, servicePort, "v", 1));
  char buffer[1500];
  DatagramSource from;
  ASSERT_EQ(1, Receive(service, buffer, sizeof buffer, from));
  EXPECT_EQ('v', buffer[0]);
  EXPECT_EQ(LoopbackAddress(), from.address);
  EXPECT_EQ("127.0.0.1", from.DottedAddress());
  EXPECT_EQ(clientPort, from.port);

  const std::string reply = "0.993 (build 7)";
  EXPECT_EQ(static_cast<int>(reply.size()), sockets.SendTo(service, clientPort, reply.data(), static_cast<int>(reply.size())));
  ASSERT_EQ(static_cast<int>(reply.size()), Receive(client, buffer, sizeof buffer, from));
  EXPECT_EQ(reply, std::string(buffer, reply.size()));
  EXPECT_EQ(servicePort, from.port);
}

TEST_F(Win32Sockets, SendingToAClosedPortIsNoReceiveError) {
  SocketHandle client = Open();
  std::uint16_t closedPort;
  {
    SocketHandle gone = Open();
    closedPort = PortOf(gone);
  }
  EXPECT_EQ(1, sockets.SendTo(client, closedPort, "v", 1));
  char buffer[16];
  DatagramSource from;
  // Windows reports WSAECONNRESET here, Wine nothing; both count as no data.
  EXPECT_EQ(kSocketError, Receive(client, buffer, sizeof buffer, from));
  EXPECT_TRUE(lastError == kWsaEWouldBlock || lastError == kWsaEConnReset) << lastError;
}

constexpr const char* kThiefPortVariable = "GW_WINTEST_BIND_PORT";

// Binds 127.0.0.1:port with SO_REUSEADDR; 0 or the Winsock error.
int BindWithReuse(std::uint16_t port) {
  SOCKET thief = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  BOOL on = TRUE;
  ::setsockopt(thief, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = ::htons(port);
  address.sin_addr.s_addr = ::inet_addr("127.0.0.1");
  const int result = ::bind(thief, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = result == SOCKET_ERROR ? ::WSAGetLastError() : 0;
  ::closesocket(thief);
  return error;
}

// The other program of the test below: ends with what its bind gave.
int RunSocketThief() {
  const char* port = std::getenv(kThiefPortVariable);
  if (port == nullptr) return 0xFFFF;
  WSADATA data;
  ::WSAStartup(0x0101, &data);
  return BindWithReuse(static_cast<std::uint16_t>(std::atoi(port)));
}
const bool socketThiefRegistered = wintest::RegisterChild("socket-thief", RunSocketThief);

// Runs a copy of this program that tries to bind the port; its exit code.
DWORD BindFromAnotherProcess(std::uint16_t port) {
  char exe[MAX_PATH];
  ::GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string commandLine = wintest::ChildCommandLine(exe, "socket-thief");
  ::SetEnvironmentVariableA(kThiefPortVariable, std::to_string(port).c_str());
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  const BOOL ok = ::CreateProcessA(exe, &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                   &startup, &started);
  ::SetEnvironmentVariableA(kThiefPortVariable, nullptr);
  if (!ok) return 0xFFFFFFFF;
  ::CloseHandle(started.hThread);
  DWORD code = 0xFFFFFFFF;
  if (::WaitForSingleObject(started.hProcess, 20000) == WAIT_OBJECT_0) ::GetExitCodeProcess(started.hProcess, &code);
  ::CloseHandle(started.hProcess);
  return code;
}

// The test socket asks for SO_EXCLUSIVEADDRUSE: another program cannot bind
// its port to read the replies, not even with SO_REUSEADDR, which without it
// would let the second socket in.
TEST_F(Win32Sockets, NoOtherProgramCanBindTheTestSocketsPort) {
  SocketHandle test = Open();
  const DWORD refused = BindFromAnotherProcess(PortOf(test));
  EXPECT_TRUE(refused == WSAEACCES || refused == WSAEADDRINUSE) << refused;

  // The same thief beside a socket that only asked for SO_REUSEADDR.
  SocketHandle shared = sockets.OpenUdp();
  BOOL on = TRUE;
  ::setsockopt(static_cast<SOCKET>(shared.get()), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
               sizeof on);
  ASSERT_NE(kSocketError, sockets.BindLoopback(shared));
  EXPECT_EQ(0u, BindFromAnotherProcess(PortOf(shared))) << "what SO_REUSEADDR alone allows";
}

// A datagram larger than the buffer fails the receive with WSAEMSGSIZE and is
// gone; the model does the same.
TEST_F(Win32Sockets, OversizedDatagramFailsTheReceiveAndIsGone) {
  SocketHandle client = Open();
  SocketHandle sender = Open();
  const std::string big(2000, 'A');
  ASSERT_EQ(2000, sockets.SendTo(sender, PortOf(client), big.data(), 2000));
  char buffer[1500];
  DatagramSource from;
  EXPECT_EQ(kSocketError, Receive(client, buffer, sizeof buffer, from));
  EXPECT_EQ(kWsaEMsgSize, lastError);
  EXPECT_EQ(kSocketError, sockets.ReceiveFrom(client, buffer, sizeof buffer, from));
  EXPECT_EQ(kWsaEWouldBlock, sockets.LastSocketError());
}

}  // namespace
}  // namespace gw
