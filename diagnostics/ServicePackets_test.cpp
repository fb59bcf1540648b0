/*
 * Tests the UDP helpers against a model platform that records each call, keeps simulated time, and
 * plays back queued datagrams and socket errors. Most tests open a socket through the fixture,
 * queue what the model should deliver, call one helper, then compare the styled runs of the
 * transcript, the recorded calls, the total slept and pumped, and any message boxes. Cases that
 * need an empty record build a fresh model::ModelPlatform and a local RecordingView in the loop,
 * and read their checks from that fresh model.
 */
#include "diagnostics/ServicePackets.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/WebAddresses.h"
#include "tests/support/ModelTest.h"
#include "tests/support/RecordingView.h"

namespace gw::testing {
namespace {

// The port every wait expects its reply from.
constexpr std::uint16_t kPortA = 4000;
// A second local port, used to send datagrams that the wait must treat as strangers.
constexpr std::uint16_t kPortB = 4001;

std::uint32_t OtherAddress() {  // 10.0.0.7 in network byte order
  const unsigned char bytes[4] = {10, 0, 0, 7};
  std::uint32_t value;
  __builtin_memcpy(&value, bytes, sizeof value);
  return value;
}

// Must match the text HandleVersionReplyA builds character for character, including the quotes
// around the address and the final period.
const std::string kWarningBox =
    "  WARNING:  Glintwatch's services do not appear to loading properly.  Multiple failed attempts to "
    "authenticate the service were detected.  Please contact Quorvale via the trouble ticket system at:\n  \"" +
    std::string(kTroubleTicketAddress) + "\".";

class ServicePacketsTest : public ModelTest {
 protected:
  // ReportSystemError appends these texts, so the expected boxes end with them, "\r\n" included.
  // 10050 is the code every FailCall here injects; 10040 is the receive error in
  // OtherReceiveErrorsEndTheWaitWithAReportAndNoWord.
  ServicePacketsTest() {
    os.system.errorTexts[10040] = "A message sent on a datagram socket was larger than the buffer.\r\n";
    os.system.errorTexts[10050] = "A socket operation encountered a dead network.\r\n";
  }

  // Clears the view so a test sees only the transcript of the call under test; the socket's "OK"
  // stays in the setup log, which LinesReachTheSetupLog relies on.
  SocketHandle Open() {
    SocketHandle socket = OpenTestSocket(view);
    EXPECT_TRUE(socket);
    view.Clear();
    return socket;
  }

  // Shaped like a reply AwaitReply accepts: from loopback on kPortA, with length equal to the text
  // size, so the expected "Received N bytes" can use the text's length. The default 250 shows as
  // "Response = 250 (ms)".
  Reply ValidReply(const std::string& text, std::uint32_t elapsed = 250) {
    Reply reply;
    reply.outcome = ReplyOutcome::Valid;
    reply.text = text;
    reply.length = static_cast<int>(text.size());
    reply.from = {LoopbackAddress(), kPortA};
    reply.elapsed = elapsed;
    return reply;
  }

  RecordingView view;
};

// The socket calls among everything the model recorded, in order.
std::vector<std::string> SocketCalls(const model::ModelCore& core) {
  // MessageBox is not a socket call. The failure test records it through onBox, so the box's place
  // relative to closesocket can be checked.
  static const std::vector<std::string> kFollowed = {"WSAStartup", "socket", "ioctlsocket", "setsockopt",
                                                     "bind", "closesocket", "MessageBox"};
  std::vector<std::string> picked;
  for (const auto& call : core.calls)
    if (std::find(kFollowed.begin(), kFollowed.end(), call) != kFollowed.end()) picked.push_back(call);
  return picked;
}

using Runs = std::vector<StyledRun>;
const auto kNormal = TextStyle::Normal;
const auto kGood = TextStyle::Good;
const auto kBad = TextStyle::Bad;

// --- the socket ---

TEST_F(ServicePacketsTest, OpeningGoesThroughTheSetUpInOrder) {
  SocketHandle socket = OpenTestSocket(view);
  EXPECT_TRUE(socket);
  EXPECT_EQ((Runs{{kGood, "OK\n"}}), view.Runs());
  EXPECT_EQ(kNormal, view.CurrentStyle());
  // setsockopt is SetExclusiveAddress; it comes before bind, so the port is exclusive from the
  // moment it is bound.
  EXPECT_EQ((std::vector<std::string>{"WSAStartup", "socket", "ioctlsocket", "setsockopt", "bind"}),
            SocketCalls(os.core));
  EXPECT_EQ(1, os.sockets.openSockets);
  // The setup log gets the same word with CRLF line ends.
  EXPECT_EQ("OK\r\n", LogFile());
}

TEST_F(ServicePacketsTest, SetUpFailuresAreReportedWithTheFailingCallsError) {
  const std::string dead = ": A socket operation encountered a dead network.\r\n";
  struct Case {
    const char* call;
    // setsockopt's result is never checked, so its failure still yields a socket and "OK".
    std::string box;  // empty: the failure is passed over
    std::vector<std::string> calls;
  } cases[] = {
      {"WSAStartup", "  **ERROR:  Failed to create client socket" + dead, {"WSAStartup", "MessageBox"}},
      {"socket", "  **ERROR:  Failed to create client socket" + dead, {"WSAStartup", "socket", "MessageBox"}},
      // Reported before the socket is closed, while the error is still the call's.
      {"ioctlsocket", "  **ERROR:  Failed to enable non-blocking on the socket" + dead,
       {"WSAStartup", "socket", "ioctlsocket", "MessageBox", "closesocket"}},
      {"setsockopt", "", {"WSAStartup", "socket", "ioctlsocket", "setsockopt", "bind"}},
      {"bind", "  **ERROR:  Failed to bind to a port" + dead,
       {"WSAStartup", "socket", "ioctlsocket", "setsockopt", "bind", "MessageBox", "closesocket"}},
  };
  // Each failing call is tried with and without display. No closesocket is expected when
  // WSAStartup or socket fails, because no socket exists yet.
  for (const auto& c : cases) {
    for (bool noDisplay : {false, true}) {
      model::ModelPlatform fresh;
      fresh.system.errorTexts = os.system.errorTexts;
      fresh.ui.onBox = [&fresh](const model::ShownBox&) { fresh.core.calls.push_back("MessageBox"); };
      options.noDisplay = noDisplay;
      fresh.core.FailCall(c.call, 10050);
      RecordingView local;
      SocketHandle socket = OpenTestSocket(local);
      const std::string label = std::string(c.call) + (noDisplay ? " no-display" : "");

      std::vector<std::string> calls = c.calls;
      // With noDisplay no box is shown, so the expected call order is the same minus MessageBox.
      if (noDisplay) calls.erase(std::remove(calls.begin(), calls.end(), "MessageBox"), calls.end());
      EXPECT_EQ(calls, SocketCalls(fresh.core)) << label;
      if (c.box.empty()) {
        EXPECT_TRUE(socket) << label;
        EXPECT_EQ((Runs{{kGood, "OK\n"}}), local.Runs()) << label;
        continue;
      }
      EXPECT_FALSE(socket) << label;
      EXPECT_EQ(0, fresh.sockets.openSockets) << label;
      // On failure no word at all reaches the transcript: the box is the only report.
      EXPECT_EQ(Runs{}, local.Runs()) << label;
      if (noDisplay) {
        EXPECT_TRUE(fresh.ui.boxes.empty()) << label;
      } else {
        ASSERT_EQ(1u, fresh.ui.boxes.size()) << label;
        EXPECT_EQ(c.box, fresh.ui.boxes[0].text) << label;
        EXPECT_EQ("Message", fresh.ui.boxes[0].caption) << label;
      }
    }
  }
  // options is shared with later tests, so the last noDisplay value is undone.
  options.noDisplay = false;
}

// --- requests ---

TEST_F(ServicePacketsTest, RequestsAreBareBytes) {
  // Each request is one command letter followed directly by the path, with no separator or
  // terminator.
  EXPECT_EQ("v", VersionRequest());
  EXPECT_EQ("lC:\\Users\\p\\AppData\\Roaming\\GlntWchB.exe", StartRequest("C:\\Users\\p\\AppData\\Roaming\\GlntWchB.exe"));
  EXPECT_EQ("LC:\\Users\\p\\AppData\\Roaming\\GlntWchK.sys", LoadRequest("C:\\Users\\p\\AppData\\Roaming\\GlntWchK.sys"));
}

TEST_F(ServicePacketsTest, SendWritesAGreenWordEitherWay) {
  SocketHandle socket = Open();
  EXPECT_TRUE(SendRequest(view, socket, kPortA, VersionRequest()));
  os.core.FailCall("sendto", 10050);
  EXPECT_FALSE(SendRequest(view, socket, kPortB, StartRequest("C:\\x\\GlntWchB.exe")));
  // A failed send still writes its word in green; only the successful send reaches the model's
  // sent list.
  EXPECT_EQ((Runs{{kGood, "SENT\nFAILED\n"}}), view.Runs());
  EXPECT_EQ(kNormal, view.CurrentStyle());
  ASSERT_EQ(1u, os.sockets.sent.size());
  EXPECT_EQ(kPortA, os.sockets.sent[0].port);
  EXPECT_EQ("v", os.sockets.sent[0].bytes);
}

// --- waiting for a reply ---

TEST_F(ServicePacketsTest, NoReplyTimesOutAfterFifteenTriesOfThreeSeconds) {
  SocketHandle socket = Open();
  const std::uint32_t base = os.core.Now();
  Reply reply = AwaitReply(view, socket, kPortA, base);
  EXPECT_EQ(ReplyOutcome::Timeout, reply.outcome);
  EXPECT_EQ((Runs{{kBad, "TIMEOUT\n"}}), view.Runs());
  EXPECT_EQ(kNormal, view.CurrentStyle());
  EXPECT_EQ(15, os.core.CountCalls("recvfrom"));
  // Each of the 15 tries ends in PumpWait(30), which is 30 rounds of 100 ms, so 15 × 3000 = 45000
  // ms.
  EXPECT_EQ(45000u, os.core.totalSlept);
  // One pump before the first try, plus one per round of each PumpWait.
  EXPECT_EQ(1 + 15 * 30, os.ui.pumps);
  EXPECT_TRUE(os.ui.boxes.empty());
}

TEST_F(ServicePacketsTest, ValidReplyEndsTheWaitWithItsTextAndTime) {
  SocketHandle socket = Open();
  const std::uint32_t base = os.core.Now();
  // The advance comes after base is taken, so it counts in the elapsed time.
  os.core.Advance(1234);
  // Arrives 7000 ms after the advance. The tries at 0, 3000 and 6000 miss it, and the fourth, at
  // 9000, reads it, hence four recvfrom calls.
  os.sockets.Deliver(kPortA, "GlntWchA 1.0.28", 7000);
  Reply reply = AwaitReply(view, socket, kPortA, base);
  EXPECT_EQ(ReplyOutcome::Valid, reply.outcome);
  EXPECT_EQ("GlntWchA 1.0.28", reply.text);
  EXPECT_EQ(15, reply.length);
  EXPECT_EQ(LoopbackAddress(), reply.from.address);
  EXPECT_EQ(kPortA, reply.from.port);
  EXPECT_EQ(1234u + 9000u, reply.elapsed);  // arrives during the third three-second wait
  EXPECT_EQ(4, os.core.CountCalls("recvfrom"));
  // A valid reply returns without writing anything; the caller's handler writes the word.
  EXPECT_EQ("", view.Text());
}

// What does not count as the reply, each followed by the real one on the next try.
TEST_F(ServicePacketsTest, NoDataAndStrangersUseATryEach) {
  struct Case {
    const char* what;
    std::function<void(model::ModelSockets&)> before;
    std::string transcript;
  } cases[] = {
      {"connection reset", [](model::ModelSockets& s) { s.receiveErrors.push_back(10054); }, ""},
      {"would block", [](model::ModelSockets& s) { s.receiveErrors.push_back(10035); }, ""},
      {"zero bytes", [](model::ModelSockets& s) { s.Deliver(kPortA, ""); }, ""},
      {"another port", [](model::ModelSockets& s) { s.Deliver(kPortB, "GlntWchB 1.0"); },
       "ERROR:  Received 12 UNKNOWN bytes from 127.0.0.1:4001\n  Response = 500 (ms) Response unknown (GlntWchB 1.0).\n"},
      {"another address",
       [](model::ModelSockets& s) { s.inbox.push_back({"hello", {OtherAddress(), kPortA}}); },
       "ERROR:  Received 5 UNKNOWN bytes from 10.0.0.7:4000\n  Response = 500 (ms) Response unknown (hello).\n"},
  };
  for (const auto& c : cases) {
    model::ModelPlatform fresh;
    RecordingView local;
    SocketHandle socket = OpenTestSocket(local);
    local.Clear();
    const std::uint32_t base = fresh.core.Now();
    // The first try runs at 500 ms and the second at 3500, which is why a stranger's line shows
    // "Response = 500" and the reply's elapsed is 3500.
    fresh.core.Advance(500);
    c.before(fresh.sockets);
    // Queued behind the case's datagram or error, so only the second try can read it.
    fresh.sockets.Deliver(kPortA, "1.0", 1);  // there by the second try

    Reply reply = AwaitReply(local, socket, kPortA, base);
    EXPECT_EQ(ReplyOutcome::Valid, reply.outcome) << c.what;
    EXPECT_EQ("1.0", reply.text) << c.what;
    EXPECT_EQ(3500u, reply.elapsed) << c.what;
    EXPECT_EQ(2, fresh.core.CountCalls("recvfrom")) << c.what;
    EXPECT_EQ(c.transcript, local.Text()) << c.what;
    // Neither skipped data nor a stranger line carries a coloured word.
    EXPECT_EQ(Runs{}, local.ColouredRuns()) << c.what;
    EXPECT_TRUE(fresh.ui.boxes.empty()) << c.what;
  }
}

TEST_F(ServicePacketsTest, ConnectionResetsAloneStillEndInTimeout) {
  SocketHandle socket = Open();
  // 20 resets, more than the 15 tries, so every try sees a reset and none sees data.
  for (int i = 0; i < 20; ++i) os.sockets.receiveErrors.push_back(10054);
  Reply reply = AwaitReply(view, socket, kPortA, os.core.Now());
  EXPECT_EQ(ReplyOutcome::Timeout, reply.outcome);
  EXPECT_EQ((Runs{{kBad, "TIMEOUT\n"}}), view.Runs());
  EXPECT_TRUE(os.ui.boxes.empty());
}

TEST_F(ServicePacketsTest, StrangersOnEveryTryGiveFifteenLinesThenTimeout) {
  SocketHandle socket = Open();
  const std::uint32_t base = os.core.Now();
  // One stranger ready by each try, 3000 ms apart, so each line shows the elapsed time of its own
  // try.
  for (int i = 0; i < 15; ++i) os.sockets.Deliver(kPortB, "x", 3000 * i);
  Reply reply = AwaitReply(view, socket, kPortA, base);
  EXPECT_EQ(ReplyOutcome::Timeout, reply.outcome);
  std::string expected;
  for (int i = 0; i < 15; ++i)
    expected += "ERROR:  Received 1 UNKNOWN bytes from 127.0.0.1:4001\n  Response = " + std::to_string(3000 * i) +
                " (ms) Response unknown (x).\n";
  EXPECT_EQ(expected + "TIMEOUT\n", view.Text());
  // The stranger lines stay in normal style; only TIMEOUT is red.
  EXPECT_EQ((Runs{{kNormal, expected}, {kBad, "TIMEOUT\n"}}), view.Runs());
}

TEST_F(ServicePacketsTest, OtherReceiveErrorsEndTheWaitWithAReportAndNoWord) {
  for (bool noDisplay : {false, true}) {
    model::ModelPlatform fresh;
    fresh.system.errorTexts = os.system.errorTexts;
    options.noDisplay = noDisplay;
    RecordingView local;
    SocketHandle socket = OpenTestSocket(local);
    local.Clear();
    // The first try sees a reset and waits; the second fails with 10040 and ends the wait, so the
    // valid datagram queued after them is never read.
    fresh.sockets.receiveErrors = {10054, 10040};
    fresh.sockets.Deliver(kPortA, "1.0", 1);

    Reply reply = AwaitReply(local, socket, kPortA, fresh.core.Now());
    EXPECT_EQ(ReplyOutcome::ReceiveError, reply.outcome);
    EXPECT_EQ(Runs{}, local.Runs());
    EXPECT_EQ(2, fresh.core.CountCalls("recvfrom"));
    // The failing try returns before its PumpWait, so only the first try's 3000 ms are slept.
    EXPECT_EQ(3000u, fresh.core.totalSlept);  // only the wait after the reset
    if (noDisplay) {
      EXPECT_TRUE(fresh.ui.boxes.empty());
    } else {
      EXPECT_EQ(std::vector<std::string>{"  **ERROR:  Receive on client socket failed: A message sent on a datagram "
                                         "socket was larger than the buffer.\r\n"},
                fresh.ui.BoxTexts());
    }
  }
  options.noDisplay = false;
}

TEST_F(ServicePacketsTest, ReplyTextEndsAtAZeroByteAndTheBufferHoldsFifteenHundred) {
  SocketHandle socket = Open();
  os.sockets.Deliver(kPortA, std::string("1.0\0junk", 8));
  Reply reply = AwaitReply(view, socket, kPortA, os.core.Now());
  EXPECT_EQ("1.0", reply.text);
  // The text stops at the zero byte, but length counts all 8 bytes received.
  EXPECT_EQ(8, reply.length);

  // Exactly kReceiveBufferSize bytes still fit.
  os.sockets.Deliver(kPortA, std::string(1500, 'z'));
  reply = AwaitReply(view, socket, kPortA, os.core.Now());
  EXPECT_EQ(1500, reply.length);
  EXPECT_EQ(std::string(1500, 'z'), reply.text);

  // One byte more does not fit: Winsock fails the receive with WSAEMSGSIZE.
  os.sockets.Deliver(kPortA, std::string(1501, 'z'));
  reply = AwaitReply(view, socket, kPortA, os.core.Now());
  EXPECT_EQ(ReplyOutcome::ReceiveError, reply.outcome);
  EXPECT_TRUE(os.sockets.inbox.empty()) << "the datagram is gone";
}

TEST_F(ServicePacketsTest, ElapsedTimeSurvivesTheTickCounterWrapping) {
  SocketHandle socket = Open();
  // From 0xFFFFFF00, the reply read at the third try is 6000 ms later, when the counter has
  // wrapped to 5744. Unsigned subtraction still gives 6000.
  os.core.Advance(0xFFFFFF00u - os.core.Now());  // 256 ms before the wrap
  const std::uint32_t base = os.core.Now();
  // Read on the second try, at 3000 ms, before the counter wraps.
  os.sockets.Deliver(kPortB, "early", 2000);
  os.sockets.Deliver(kPortA, "1.0", 5000);
  Reply reply = AwaitReply(view, socket, kPortA, base);
  ASSERT_EQ(ReplyOutcome::Valid, reply.outcome);
  EXPECT_EQ(6000u, reply.elapsed);
  EXPECT_LT(os.core.Now(), 0x10000u);
  EXPECT_EQ("ERROR:  Received 5 UNKNOWN bytes from 127.0.0.1:4001\n  Response = 3000 (ms) Response unknown (early).\n",
            view.Text());

  view.Clear();
  HandleVersionReplyB(view, reply);
  // The elapsed value survives printing too: AsPrintedLong shows 6000 as it is.
  EXPECT_EQ("OK\nReceived 3 bytes from 127.0.0.1:4000\n  Response = 6000 (ms) Version = 1.0\n", view.Text());
}

// --- handling a valid reply ---

TEST_F(ServicePacketsTest, VersionReplyOfServiceAWritesItsLineAndPausesASecond) {
  std::string textAtFirstPump;
  // Captures the transcript at the first round of the PumpWait(10) that follows the line.
  os.ui.onPump = [&] {
    if (os.ui.pumps == 1) textAtFirstPump = view.Text();
  };
  HandleVersionReplyA(view, ValidReply("GlntWchA 1.0.28"));
  EXPECT_EQ(view.Text(), textAtFirstPump);  // the pause comes after the line
  EXPECT_EQ((Runs{{kGood, "OK\n"},
                  {kNormal, "Received 15 bytes from 127.0.0.1:4000\n  Response = 250 (ms) Version = GlntWchA 1.0.28\n"}}),
            view.Runs());
  // PumpWait(10) is 10 rounds of 100 ms.
  EXPECT_EQ(1000u, os.core.totalSlept);
  EXPECT_EQ(10, os.ui.pumps);
  EXPECT_TRUE(os.ui.boxes.empty());
}

TEST_F(ServicePacketsTest, AuthenticationWarningBoxFromThreeFailedAttempts) {
  struct Case {
    const char* text;
    bool box;
  } cases[] = {
      {"1.0 WARNING:2", false},
      {"1.0 WARNING:3", true},
      {"1.0 WARNING: 12", true},
      {"WARNING:\t+4 attempts", true},
      {"1.0 WARNING:", false},
      {"1.0 WARNING:x9", false},
      {"1.0 WARNING:-7", false},
      {"1.0 WARNING 9", false},
      {"1.0 warning:9", false},
      {"1.0 WARNING:99999999999999999999", true},
  };
  for (const auto& c : cases) {
    for (bool noDisplay : {false, true}) {
      model::ModelPlatform fresh;
      // The box comes through ShowMessageAlways, so it is expected with noDisplay as well.
      options.noDisplay = noDisplay;
      RecordingView local;
      std::string textAtBox;
      fresh.ui.onBox = [&](const model::ShownBox&) { textAtBox = local.Text(); };
      HandleVersionReplyA(local, ValidReply(c.text));
      const std::string label = std::string(c.text) + (noDisplay ? " no-display" : "");
      if (c.box) {
        ASSERT_EQ(1u, fresh.ui.boxes.size()) << label;
        EXPECT_EQ(kWarningBox, fresh.ui.boxes[0].text) << label;
        EXPECT_EQ("Message", fresh.ui.boxes[0].caption) << label;
        EXPECT_EQ(kBoxOk | kBoxCentre, fresh.ui.boxes[0].style) << label;
        EXPECT_EQ("OK\n", textAtBox) << label;  // between the word and the Received line
      } else {
        EXPECT_TRUE(fresh.ui.boxes.empty()) << label;
      }
      // The tab in "\t+4" appears as "\x09" because the version line passes through VisibleText.
      EXPECT_EQ("OK\nReceived " + std::to_string(std::string(c.text).size()) +
                    " bytes from 127.0.0.1:4000\n  Response = 250 (ms) Version = " + VisibleText(c.text) + "\n",
                local.Text())
          << label;
    }
  }
  options.noDisplay = false;
}

TEST_F(ServicePacketsTest, VersionReplyOfServiceBHasNoWarningAndNoPause) {
  // Service B's handler never looks for the warning and does not pause, even on a text that would
  // trigger A's box.
  HandleVersionReplyB(view, ValidReply("GlntWchB WARNING:9"));
  EXPECT_EQ((Runs{{kGood, "OK\n"},
                  {kNormal, "Received 18 bytes from 127.0.0.1:4000\n  Response = 250 (ms) Version = GlntWchB WARNING:9\n"}}),
            view.Runs());
  EXPECT_TRUE(os.ui.boxes.empty());
  EXPECT_EQ(0u, os.core.totalSlept);
  EXPECT_EQ(0, os.ui.pumps);
}

TEST_F(ServicePacketsTest, StartReplyIsJudgedByItsFirstTwoBytes) {
  const std::string received = "Received %d bytes from 127.0.0.1:4000\n  Response = 250 (ms) ";
  // Fills the "%d" with the text's byte count, as ReceivedLine does with reply.length.
  auto line = [&](const std::string& text, const std::string& tail) {
    std::string head = received;
    head.replace(head.find("%d"), 2, std::to_string(text.size()));
    return head + tail;
  };
  struct Case {
    std::string text;
    StartReplyKind kind;
    std::string tail;
  } cases[] = {
      {"l1", StartReplyKind::Started, "GlntWchB started.\n  Load SUCCESSFUL.\n"},
      {"l0", StartReplyKind::NotStarted, "GlntWchB DID NOT start.\n  Load FAILED.\n"},
      {"l2", StartReplyKind::Ignored3s, "GlntWchB DID NOT start.\n  Load IGNORED. (3 seconds)\n"},
      {"l3", StartReplyKind::Ignored10s, "GlntWchB DID NOT start.\n  Load IGNORED. (10 seconds)\n"},
      {"l1x", StartReplyKind::Started, "GlntWchB started.\n  Load SUCCESSFUL.\n"},
      {"l0l1", StartReplyKind::NotStarted, "GlntWchB DID NOT start.\n  Load FAILED.\n"},
      {"L1", StartReplyKind::Unknown, "Response unknown (L1).\n  ERROR: Unknown packet returned.\n"},
      {"l4", StartReplyKind::Unknown, "Response unknown (l4).\n  ERROR: Unknown packet returned.\n"},
      {"l", StartReplyKind::Unknown, "Response unknown (l).\n  ERROR: Unknown packet returned.\n"},
  };
  for (const auto& c : cases) {
    RecordingView local;
    EXPECT_EQ(c.kind, HandleStartReply(local, ValidReply(c.text))) << c.text;
    EXPECT_EQ((Runs{{kGood, "OK\n"}, {kNormal, line(c.text, c.tail)}}), local.Runs()) << c.text;
  }
  EXPECT_TRUE(os.ui.boxes.empty());
  EXPECT_EQ(0u, os.core.totalSlept);
}

TEST_F(ServicePacketsTest, LinesReachTheSetupLog) {
  SocketHandle socket = Open();
  // Delivered with no delay and read on the first try, right at the base tick, hence "Response =
  // 0".
  os.sockets.Deliver(kPortB, "x");
  // One millisecond later, so it is read on the second try, at 3000 ms.
  os.sockets.Deliver(kPortA, "l1", 1);
  Reply reply = AwaitReply(view, socket, kPortA, os.core.Now());
  HandleStartReply(view, reply);
  // The setup log gets every transcript line with CRLF ends, including the socket's "OK" that Open
  // cleared from the view.
  EXPECT_EQ(
      "OK\r\n"  // the socket step of Open()
      "ERROR:  Received 1 UNKNOWN bytes from 127.0.0.1:4001\r\n  Response = 0 (ms) Response unknown (x).\r\n"
      "OK\r\nReceived 2 bytes from 127.0.0.1:4000\r\n  Response = 3000 (ms) GlntWchB started.\r\n"
      "  Load SUCCESSFUL.\r\n",
      LogFile());
}

}  // namespace
}  // namespace gw::testing
