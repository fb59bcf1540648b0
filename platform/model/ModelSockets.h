#pragma once
// Loopback UDP of the model: scripted datagrams and errors, and endpoints the
// model suite listens on.
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/SocketApi.h"
#include "platform/model/ModelCore.h"

namespace gw::model {

struct ModelDatagram {
  std::string bytes;
  DatagramSource from;
};

struct SentDatagram {
  std::uint16_t port = 0;
  std::string bytes;
};

class ModelSockets : public SocketApi {
 public:
  explicit ModelSockets(ModelCore& core) : core_(core) {}

  // What the program's socket will receive, in order, once due.
  std::deque<ModelDatagram> inbox;
  // Errors recvfrom reports before the next datagram (consumed one per call).
  std::deque<int> receiveErrors;
  std::vector<SentDatagram> sent;
  // A listener per port: gets each datagram sent to it and may answer by
  // pushing into the inbox (through Deliver).
  std::map<std::uint16_t, std::function<void(const std::string&)>> listeners;
  int openSockets = 0;
  bool exclusiveAddress = false;  // asked for by the last socket set up
  int startups = 0;

  void Deliver(std::uint16_t fromPort, const std::string& bytes, std::uint32_t delayMs = 0);

  int Startup() override;
  SocketHandle OpenUdp() override;
  int SetNonBlocking(const SocketHandle& socket) override;
  int SetExclusiveAddress(const SocketHandle& socket) override;
  int BindLoopback(const SocketHandle& socket) override;
  int SendTo(const SocketHandle& socket, std::uint16_t port, const void* data, int size) override;
  int ReceiveFrom(const SocketHandle& socket, void* buffer, int size, DatagramSource& from) override;
  int LastSocketError() override { return lastSocketError_; }
  void CloseRaw(HandleKind kind, RawHandle raw) override;

 private:
  int Fail(const char* call);
  ModelCore& core_;
  int lastSocketError_ = 0;
};

}  // namespace gw::model
