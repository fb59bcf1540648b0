// Datagrams and receive errors into AwaitReply, then the handling of the reply
// that the test run gives it (version of GlntWchA, start reply, version of
// GlntWchB). The model's socket delivers a scripted sequence, some of it
// later on the virtual clock.
//
// Rules checked: a valid reply comes only from 127.0.0.1 on the service's
// port and carries 1 to 1500 bytes with no zero byte in its text; a wait
// never takes more than 15 tries, and a time-out takes exactly 15 of them
// (45 s of virtual time) and ends with a red "TIMEOUT"; a receive error ends
// the wait at once; every other datagram gets its "UNKNOWN bytes" line; the
// start reply's kind follows its first two bytes; the view is back in the
// normal style after every step.
#include <cstdint>
#include <string>

#include "common/SetupOptions.h"
#include "diagnostics/ServicePackets.h"
#include "fuzz/FuzzSupport.h"
#include "platform/model/ModelPlatform.h"
#include "tests/support/RecordingView.h"

namespace gw::fuzz {
namespace {

constexpr int kMaxEvents = 40;
constexpr std::uint32_t kTimeoutMs = 15 * 30 * 100;

enum class Handling { VersionA, Start, VersionB };

}  // namespace
}  // namespace gw::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gw;
  using namespace gw::fuzz;
  FuzzedDataProvider input(data, size);

  model::ModelPlatform os;
  SetupOptions options;
  const SettingsScope settings(options);
  options.noDisplay = input.ConsumeBool();

  const auto handling = static_cast<Handling>(input.ConsumeIntegralInRange<int>(0, 2));
  const std::uint16_t port = input.ConsumeBool() ? 4100 : input.ConsumeIntegral<std::uint16_t>();
  const std::uint32_t baseTick = os.core.Now() - input.ConsumeIntegral<std::uint32_t>();

  // The script: what the socket will report, in order or at a later time.
  int errorsScripted = 0;
  for (int i = 0; i < kMaxEvents && input.remaining_bytes() > 0; ++i) {
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: {  // a receive error
        const int pick = input.ConsumeIntegralInRange<int>(0, 2);
        const int code = pick == 0 ? kWsaEWouldBlock : pick == 1 ? kWsaEConnReset : input.ConsumeIntegral<int>();
        os.sockets.receiveErrors.push_back(code);
        ++errorsScripted;
        break;
      }
      default: {  // a datagram, now or later, from the service or elsewhere
        model::ModelDatagram datagram;
        datagram.from.port = input.ConsumeBool() ? port : input.ConsumeIntegral<std::uint16_t>();
        datagram.from.address = input.ConsumeIntegralInRange<int>(0, 3) != 0 ? LoopbackAddress()
                                                                           : input.ConsumeIntegral<std::uint32_t>();
        const std::uint32_t delay = input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange<std::uint32_t>(0, 60000);
        datagram.bytes = input.ConsumeRandomLengthString(2000);
        if (delay == 0) {
          os.sockets.inbox.push_back(datagram);
        } else {
          os.core.After(delay, [&os, datagram] { os.sockets.inbox.push_back(datagram); });
        }
        break;
      }
    }
  }

  testing::RecordingView view;
  SocketHandle socket = OpenTestSocket(view);
  GW_FUZZ_CHECK(socket, "the model's socket opens");
  view.Clear();
  const std::size_t boxesBefore = os.ui.boxes.size();
  const std::uint32_t sleptBefore = os.core.totalSlept;
  const int receivesBefore = os.core.CountCalls("recvfrom");

  const Reply reply = AwaitReply(view, socket, port, baseTick);

  const int receives = os.core.CountCalls("recvfrom") - receivesBefore;
  const std::uint32_t waited = os.core.totalSlept - sleptBefore;
  const std::string what = "outcome " + std::to_string(static_cast<int>(reply.outcome)) + ", receives " +
                           std::to_string(receives) + ", waited " + std::to_string(waited) + "\n" +
                           Escaped(view.Text(), 2000);
  GW_FUZZ_CHECK(receives >= 1 && receives <= 15, what);
  GW_FUZZ_CHECK(view.CurrentStyle() == TextStyle::Normal, what);
  GW_FUZZ_CHECK(view.AppendsStartingWith("ERROR:  Received ") <= static_cast<std::size_t>(receives), what);

  switch (reply.outcome) {
    case ReplyOutcome::Valid:
      GW_FUZZ_CHECK(reply.from.port == port && reply.from.address == LoopbackAddress(), what);
      GW_FUZZ_CHECK(reply.length >= 1 && reply.length <= 1500, what);
      GW_FUZZ_CHECK(reply.text.size() <= static_cast<std::size_t>(reply.length), what);
      GW_FUZZ_CHECK(reply.text.find('\0') == std::string::npos, what);
      GW_FUZZ_CHECK(waited == static_cast<std::uint32_t>(receives - 1) * 3000, what);
      GW_FUZZ_CHECK(os.ui.boxes.size() == boxesBefore, what);
      break;
    case ReplyOutcome::Timeout:
      GW_FUZZ_CHECK(receives == 15 && waited == kTimeoutMs, what);
      GW_FUZZ_CHECK(view.LastAppend().text == "TIMEOUT\n" && view.LastAppend().style == TextStyle::Bad, what);
      GW_FUZZ_CHECK(os.ui.boxes.size() == boxesBefore, what);
      break;
    case ReplyOutcome::ReceiveError:
      GW_FUZZ_CHECK(errorsScripted > 0, what);
      GW_FUZZ_CHECK(waited == static_cast<std::uint32_t>(receives - 1) * 3000, what);
      GW_FUZZ_CHECK(view.Text().find("TIMEOUT") == std::string::npos, what);
      GW_FUZZ_CHECK(os.ui.boxes.size() == boxesBefore + (options.noDisplay ? 0 : 1), what);
      break;
  }

  if (reply.outcome == ReplyOutcome::Valid) {
    view.Clear();
    const std::string received = "Received " + std::to_string(reply.length) + " bytes from 127.0.0.1:" +
                                 std::to_string(port) + "\n  Response = ";
    switch (handling) {
      case Handling::VersionA:
        HandleVersionReplyA(view, reply);
        // The warning box is the only box, shown whatever no-display says.
        GW_FUZZ_CHECK(os.ui.boxes.size() <= boxesBefore + 1, what);
        break;
      case Handling::VersionB: HandleVersionReplyB(view, reply); break;
      case Handling::Start: {
        const StartReplyKind kind = HandleStartReply(view, reply);
        const std::string head = reply.text.substr(0, 2);
        const StartReplyKind expected = head == "l1"   ? StartReplyKind::Started
                                        : head == "l0" ? StartReplyKind::NotStarted
                                        : head == "l2" ? StartReplyKind::Ignored3s
                                        : head == "l3" ? StartReplyKind::Ignored10s
                                                       : StartReplyKind::Unknown;
        GW_FUZZ_CHECK(kind == expected, what);
        break;
      }
    }
    GW_FUZZ_CHECK(view.Text().compare(0, 3, "OK\n") == 0, view.Text());
    GW_FUZZ_CHECK(view.Text().find(received) == 3, view.Text());
    GW_FUZZ_CHECK(view.Text().back() == '\n', view.Text());
    GW_FUZZ_CHECK(view.CurrentStyle() == TextStyle::Normal, view.Text());
  }
  return 0;
}
