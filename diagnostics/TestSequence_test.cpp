#include "diagnostics/TestSequence.h"

#include <algorithm>
#include <functional>

#include "common/CommandLine.h"
#include "common/SetupOptions.h"
#include "diagnostics/ServiceLogs.h"
#include "platform/model/ModelPlatform.h"
#include "platform/model/ModelSuite.h"
#include <gtest/gtest.h>
#include "tests/support/FakeTestHost.h"

namespace gw::testing {
namespace {

const std::string kSuccess = "  Tests completed successfully without error.";
const std::string kFailed =
    "  WARNING:  One or more tests failed.  Please copy the output from the test and open a trouble ticket at:\n"
    "  \"https://support.quorvale.example/glintwatch/tickets\".";
const std::string kSoftFailure =
    "  WARNING:  Some of tests failed, however you may still be able to play without issue.  If you do have problems "
    "playing on a Glintwatch enabled server, please copy the output from the test and open a trouble ticket at:\n"
    "  \"https://support.quorvale.example/glintwatch/tickets\".";

// The whole transcript of a healthy suite on 32-bit Windows, GlntWchA running.
const std::string kHealthy =
    "Starting Glintwatch Service Tests (v0.993) (Sun Dec 13 01:00:00 2026)\n"
    "Checking OS\n"
    "  Windows 10 (build 19045) 32-bit\n"
    "Checking GlntWchA service status   RUNNING\n"
    "Checking GlntWchA Version          OK (1031)\n"
    "Extracting \"GlntWchB.exe\" to:\n"
    "   \"C:\\users\\player\\AppData\\Roaming\\GlntWchB.exe\"\n"
    "                                   OK\n"
    "Checking firewall settings         ON\n"
    "Is GlntWchA explicitly allowed?\n"
    "C:\\windows\\system32\\GlntWchA.exe   YES\n"
    "Is GlntWchB explicitly allowed?\n"
    "C:\\windows\\system32\\GlntWchB.exe   NO\n"
    "Checking if GlntWchB is running    NOT RUNNING\n"
    "Getting port for GlntWchA          OK (4100)\n"
    "Opening socket for packet send     OK\n"
    "Sending version packet to GlntWchA SENT\n"
    "Receiving version from GlntWchA    OK\n"
    "Received 21 bytes from 127.0.0.1:4100\n"
    "  Response = 7000 (ms) Version = GlntWchA 1031 (model)\n"
    "Getting GlntWchB install instance  NOT FOUND\n"
    "Sending start packet to GlntWchA   SENT\n"
    "Waiting for packet from GlntWchA   OK\n"
    "Received 2 bytes from 127.0.0.1:4100\n"
    "  Response = 11000 (ms) GlntWchB started.\n"
    "  Load SUCCESSFUL.\n"
    "Watching for GlntWchB instance change (0) CHANGED (8)\n"
    "Getting port for GlntWchB          OK (4200)\n"
    "Sending version packet to GlntWchB SENT\n"
    "Receiving version from GlntWchB    OK\n"
    "Received 21 bytes from 127.0.0.1:4200\n"
    "  Response = 3000 (ms) Version = GlntWchB 1031 (model)\n"
    "Checking GlntWchK driver status    NOT FOUND\n"
    "Extracting new GlntWchK to:\n"
    "   \"C:\\users\\player\\AppData\\Roaming\\GlntWchK.sys\"\n"
    "                                   OK\n"
    "Sending load packet to GlntWchB    SENT\n"
    "Checking GlntWchK driver status    RUNNING\n"
    "Stopping GlntWchK                  STOPPED\n"
    "Deleting GlntWchK                  OK\n"
    "Checking GlntWchK driver status    DELETED\n"
    "Manually stopping GlntWchB         STOPPED\n"
    "Removing test GlntWchB file        OK\n"
    "\n"
    "----------------------------------\n"
    "  Tests finished.\n";

// The healthy transcript with one piece replaced (the piece must be there).
std::string Healthy(std::initializer_list<std::pair<std::string, std::string>> changes) {
  std::string text = kHealthy;
  for (const auto& [from, to] : changes) {
    auto at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  auto start = text.find(from);
  auto end = text.find(to, start == std::string::npos ? 0 : start);
  if (start == std::string::npos || end == std::string::npos) return "<missing>";
  return text.substr(start, end - start);
}

// One machine with the suite installed, and the dialog hosting the run.
struct World {
  World() : suite(os) {
    os.files.AddDir(os.system.appDataDirectory);
    os.system.osDescription = "Windows 10 (build 19045)";
    os.firewall.applications.push_back({L"C:\\windows\\system32\\GlntWchA.exe", L"GlntWchA", true});
  }
  void Run() {
    const std::uint32_t started = os.core.totalSlept;
    RunServiceTests(host);
    slept = os.core.totalSlept - started;
  }
  std::string Text() const { return host.view.Text(); }
  std::vector<std::string> Boxes() const { return os.ui.BoxTexts(); }
  bool NormalEnd() const { return host.enabled == std::vector<std::string>{"Copy", "OK"} && !host.closed; }
  bool Has(const std::string& piece) const { return Text().find(piece) != std::string::npos; }

  SetupOptions options;
  SettingsScope settings{options};
  model::ModelPlatform os;
  model::ModelSuite suite;
  FakeTestHost host;
  std::uint32_t slept = 0;
};

TEST(TestSequence, HealthySuiteOn32BitWindows) {
  World w;
  w.suite.InstallServiceA();
  w.Run();
  EXPECT_EQ(kHealthy, w.Text());
  EXPECT_EQ(std::vector<std::string>{kSuccess}, w.Boxes());
  EXPECT_TRUE(w.NormalEnd());
  // Colours: good words green, the firewall's "NO" a blue note.
  const std::vector<StyledRun> coloured = w.host.view.ColouredRuns();
  ASSERT_GE(coloured.size(), 6u);
  EXPECT_EQ((StyledRun{TextStyle::Good, "RUNNING\n"}), coloured[0]);
  EXPECT_EQ((StyledRun{TextStyle::Good, "ON"}), coloured[3]);
  EXPECT_EQ((StyledRun{TextStyle::Good, "YES\n"}), coloured[4]);
  EXPECT_EQ((StyledRun{TextStyle::Note, "NO\n"}), coloured[5]);
  for (const auto& run : coloured) EXPECT_NE(TextStyle::Bad, run.style) << run.text;
  EXPECT_EQ(TextStyle::Normal, w.host.view.CurrentStyle());
  // The driver was loaded by the run, then removed; the test copy of B is gone.
  EXPECT_EQ(nullptr, w.os.services.Find("GlntWchK"));
  EXPECT_FALSE(w.os.files.HasFile("C:\\users\\player\\AppData\\Roaming\\GlntWchB.exe"));
  EXPECT_TRUE(w.os.files.HasFile("C:\\users\\player\\AppData\\Roaming\\GlntWchK.sys"));
  // GlntWchB stopped, and no entry names the deleted copy.
  EXPECT_EQ(nullptr, w.os.services.Find("GlntWchB"));
  EXPECT_EQ(0, w.os.sockets.openSockets);
  EXPECT_EQ(0, w.os.services.openHandles);
  EXPECT_EQ(0, w.os.registry.openKeys);
  // The fixed waits: 4 s after the service check, 3 s tries, 1 s pauses, 4 s around the driver.
  EXPECT_EQ(29020u, w.slept);
  // The log file gets the same text; its start line companion goes to the file only.
  EXPECT_NE(std::string::npos,
            w.os.files.Contents("C:\\windows\\system32\\LogFiles\\Glintwatch\\gwsvc.log")
                .find("  Glintwatch DLL Install Files IncludedChecking OS\r\n"));
}

TEST(TestSequence, Under64BitWindowsTheDriverIsNotLoaded) {
  World w;
  w.os.system.wow64 = true;
  // There the install let GlntWchA through by the folder its file is in,
  // SysWOW64; the firewall knows no file by "system32".
  w.os.firewall.applications[0].imagePath = L"C:\\windows\\SysWOW64\\GlntWchA.exe";
  w.suite.InstallServiceA();
  w.Run();
  EXPECT_EQ(Healthy({{"32-bit", "64-bit"},
                     {"system32\\GlntWchA.exe", "SysWOW64\\GlntWchA.exe"},
                     {"system32\\GlntWchB.exe", "SysWOW64\\GlntWchB.exe"},
                     {Between(kHealthy, "Extracting new GlntWchK", "Manually stopping GlntWchB"), ""}}),
            w.Text());
  EXPECT_EQ(3, w.os.core.CountCalls("sendto"));  // v, l, v: no load request
  EXPECT_TRUE(w.NormalEnd());
}

TEST(TestSequence, ADriverLeftFromEarlierIsStoppedAndDeletedFirst) {
  World w;
  w.suite.InstallServiceA();
  w.suite.AddDriverK(kServiceRunning);
  w.Run();
  EXPECT_TRUE(w.Has("Checking GlntWchK driver status    RUNNING\n"
                    "Stopping GlntWchK                  STOPPED\n"
                    "Deleting GlntWchK                  OK\n"
                    "Checking GlntWchK driver status    DELETED\n"
                    "Extracting new GlntWchK to:\n"));
  EXPECT_TRUE(w.NormalEnd());
}

TEST(TestSequence, StoppedServiceAIsStartedWithoutResultWord) {
  World w;
  w.suite.InstallServiceA(kServiceStopped);
  w.Run();
  EXPECT_EQ(Healthy({{"Checking GlntWchA service status   RUNNING\n",
                      "Checking GlntWchA service status   STOPPED\nStarting GlntWchA service          "}}),
            w.Text());
  EXPECT_EQ(kServiceRunning, w.os.services.Find("GlntWchA")->state);
}

TEST(TestSequence, UnreadableStatusOfServiceAIsTreatedAsNotRunning) {
  World w;
  w.suite.InstallServiceA(kServiceStopped);
  w.os.core.FailCall("QueryServiceStatus", 5);
  w.Run();
  EXPECT_EQ(Healthy({{"Checking GlntWchA service status   RUNNING\n",
                      "Checking GlntWchA service status   ERROR\nStarting GlntWchA service          "}}),
            w.Text());
  EXPECT_EQ("  **ERROR:  Could not query the GlntWchA service: Access is denied.\r\n", w.Boxes().at(0));
}

TEST(TestSequence, VersionGateAt1028) {
  {
    World w;
    w.suite.script.versionA = 1028;
    w.suite.InstallServiceA();
    w.Run();
    EXPECT_TRUE(w.Has("Checking GlntWchA Version          OK (1028)\n"));
  }
  World w;
  w.suite.script.versionA = 1027;
  w.suite.InstallServiceA();
  w.Run();
  EXPECT_EQ(Between(kHealthy, "Starting", "Checking GlntWchA Version") +
                "Checking GlntWchA Version          OUTDATED (1027)\n",
            w.Text());
  EXPECT_EQ((StyledRun{TextStyle::Bad, "OUTDATED (1027)\n"}), w.host.view.ColouredRuns().back());
  ASSERT_EQ(1u, w.Boxes().size());
  EXPECT_EQ(
      "  **ERROR: The version of GlntWchA installed on your system is outdated.  Please first uninstall and "
      "re-install using this application.    If you still have problems, please contact Quorvale at "
      "https://support.quorvale.example/glintwatch/faq for further support.",
      w.Boxes()[0]);
  EXPECT_TRUE(w.host.closed);
  EXPECT_TRUE(w.host.enabled.empty());
}

TEST(TestSequence, MissingKeyOfServiceARetriesThenFailsThePort) {
  World w;
  w.suite.script.publishVersionA = false;
  w.suite.script.publishPortA = false;
  w.suite.InstallServiceA();
  w.Run();
  EXPECT_TRUE(w.Has("Checking GlntWchA Version          Extracting \"GlntWchB.exe\" to:\n"));
  EXPECT_TRUE(w.Has("Getting port for GlntWchA          FAILED\n"));
  const auto coloured = w.host.view.ColouredRuns();
  EXPECT_NE(coloured.end(), std::find(coloured.begin(), coloured.end(), StyledRun{TextStyle::Bad, "FAILED\n"}));
  // The requests still go out, to port 0, and get no answer.
  ASSERT_FALSE(w.os.sockets.sent.empty());
  EXPECT_EQ(0, w.os.sockets.sent[0].port);
  EXPECT_TRUE(w.Has("Receiving version from GlntWchA    TIMEOUT\n"));
  EXPECT_EQ(std::vector<std::string>{kFailed}, w.Boxes());
  EXPECT_TRUE(w.Has("  GlntWchA.log:  "));
  // 45 s of version retries and 45 s of port retries come on top of the rest.
  EXPECT_GE(w.slept, 29020u + 45000u + 45000u);
}

TEST(TestSequence, PortZeroIsRetriedAndAnUnreadablePortIsReportedAtOnce) {
  {
    World w;
    w.suite.script.portA = 0;
    w.suite.InstallServiceA();
    w.Run();
    EXPECT_TRUE(w.Has("Getting port for GlntWchA          FAILED\n"));
    EXPECT_TRUE(w.Boxes() == std::vector<std::string>{kFailed});
    EXPECT_GE(w.slept, 29020u + 45000u);
  }
  World w;
  w.suite.script.portAUnreadable = true;
  w.suite.InstallServiceA();
  w.Run();
  EXPECT_TRUE(w.Has("Getting port for GlntWchA          FAILED\n"));
  ASSERT_EQ(2u, w.Boxes().size());
  EXPECT_EQ(
      "  **ERROR: Could not read GlntWchA port registry entry.  Please first uninstall and re-install using this "
      "application.    If you still have problems, please contact Quorvale at "
      "https://support.quorvale.example/glintwatch/faq for further support.",
      w.Boxes()[0]);
}

TEST(TestSequence, Windows2000SkipsTheFirewall) {
  World w;
  w.suite.InstallServiceA();
  w.os.system.osDescription = "Windows 2000 (build 2195, Service Pack 4)";
  w.Run();
  EXPECT_TRUE(w.Has("OK\nSkipping firewall checks\nChecking if GlntWchB is running"));
  EXPECT_EQ(0, w.os.core.CountCalls("get_FirewallEnabled"));
}

TEST(TestSequence, FirewallOffOrUnavailable) {
  {
    World w;
    w.suite.InstallServiceA();
    w.os.firewall.firewallEnabled = false;
    w.Run();
    EXPECT_EQ(Healthy({{Between(kHealthy, "Checking firewall settings", "Checking if GlntWchB"),
                        "Checking firewall settings         OFF\n"}}),
              w.Text());
    EXPECT_EQ(0, w.os.core.CountCalls("Item"));
  }
  World w;
  w.suite.InstallServiceA();
  w.os.core.FailCall("get_CurrentProfile", static_cast<std::uint32_t>(kEFail));
  w.Run();
  EXPECT_TRUE(w.Has("Checking firewall settings         \nChecking if GlntWchB is running"));
}

// Without the folder a path is built from, the bare tail would name a file
// at the root of the current drive, where anyone may have put one.
TEST(TestSequence, EmptyAppDataWritesNoTestFileAtTheDriveRoot) {
  World w;
  w.suite.InstallServiceA();
  w.os.system.appDataDirectory = "";
  w.Run();
  EXPECT_TRUE(w.Has("Extracting \"GlntWchB.exe\" to:\n   \"\"\n" + std::string(35, ' ') +
                    "ERROR:gwpack failed with error #7\n"))
      << w.Text();
  EXPECT_TRUE(w.host.closed);
  EXPECT_EQ(0, w.os.core.CountCalls("CreateFileW:new"));
  EXPECT_FALSE(w.os.files.HasFile("\\GlntWchB.exe"));
}

// A rule for "\GlntWchA.exe" says nothing about the installed service.
TEST(TestSequence, EmptySystemDirectoryAsksTheFirewallAboutNoRootedPath) {
  World w;
  w.suite.InstallServiceA();
  w.os.firewall.applications.push_back({L"\\GlntWchA.exe", L"GlntWchA", true});
  w.os.system.systemDirectory = "";
  w.Run();
  EXPECT_EQ("Is GlntWchA explicitly allowed?\n" + std::string(35, ' ') + "NO\n" + "Is GlntWchB explicitly allowed?\n" +
                std::string(35, ' ') + "NO\n",
            Between(w.Text(), "Is GlntWchA explicitly allowed?", "Checking if GlntWchB"));
  EXPECT_EQ(0, w.os.core.CountCalls("Item"));
}

// Only a start that this run saw counts: an ignored request fails the run
// even when another requester's start changes the instance meanwhile, and a
// reply of any kind without a new instance fails it too.
TEST(TestSequence, StartReplies) {
  struct Case {
    const char* reply;
    bool startedByOthers;  // GlntWchB is started anew while the run waits
    const char* lines;
    bool logShown;
    const char* instanceResult;
    std::string verdict;
  } cases[] = {
      {"l0", false, "GlntWchB DID NOT start.\n  Load FAILED.\n", true, "TIMEOUT\n", kFailed},
      {"l2", false, "GlntWchB DID NOT start.\n  Load IGNORED. (3 seconds)\n", false, "TIMEOUT\n", kFailed},
      {"l2", true, "GlntWchB DID NOT start.\n  Load IGNORED. (3 seconds)\n", false, "CHANGED (9)\n", kFailed},
      {"l3", false, "GlntWchB DID NOT start.\n  Load IGNORED. (10 seconds)\n", false, "TIMEOUT\n", kFailed},
      {"l3", true, "GlntWchB DID NOT start.\n  Load IGNORED. (10 seconds)\n", false, "CHANGED (9)\n", kFailed},
      {"zz", false, "Response unknown (zz).\n  ERROR: Unknown packet returned.\n", true, "TIMEOUT\n", kFailed},
      // An odd reply from a suite that did start GlntWchB is a minor failure.
      {"zz", true, "Response unknown (zz).\n  ERROR: Unknown packet returned.\n", true, "CHANGED (9)\n",
       kSoftFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reply) + (c.startedByOthers ? ", started by others" : ""));
    World w;
    w.suite.script.startReply = c.reply;
    w.suite.InstallServiceA();
    // An earlier GlntWchB left its values behind (and the model's services
    // keep answering on their port), so only the start reply differs.
    w.suite.AddServiceB(kServiceRunning);
    if (c.startedByOthers) {
      auto original = w.os.sockets.listeners.at(4100);
      w.os.sockets.listeners[4100] = [&w, original](const std::string& bytes) {
        original(bytes);
        if (!bytes.empty() && bytes[0] == 'l') w.os.services.Run(*w.os.services.Find("GlntWchB"));
      };
    }
    w.Run();
    EXPECT_TRUE(w.Has(c.lines)) << w.Text();
    EXPECT_TRUE(w.Has("Waiting for packet from GlntWchA   OK\nReceived 2 bytes from 127.0.0.1:4100\n"));
    const std::string afterReply = Between(w.Text(), "Waiting for packet", "Watching for");
    EXPECT_EQ(c.logShown, afterReply.find("\n  GlntWchA.log:  GlntWchA started") != std::string::npos);
    EXPECT_TRUE(w.Has(std::string("Watching for GlntWchB instance change (8) ") + c.instanceResult)) << w.Text();
    // GlntWchB still answers its version: that alone passes nothing.
    EXPECT_TRUE(w.Has("Receiving version from GlntWchB    OK\n"));
    ASSERT_FALSE(w.Boxes().empty());
    EXPECT_EQ(c.verdict, w.Boxes().back());
    EXPECT_TRUE(w.NormalEnd());
  }
}

// Another program holds the port that the stopped GlntWchB published and
// answers its version, while GlntWchA is kept busy or never starts the new
// GlntWchB: the run must not call that a success.
TEST(TestSequence, ImpostorOnTheOldPortOfBDoesNotPassTheRun) {
  struct Case {
    const char* what;
    std::string startReply;
    bool newBComesUp;  // whether the GlntWchB that GlntWchA starts publishes anything
    const char* piece;
  } cases[] = {
      {"start ignored", "l3", true, "  Load IGNORED. (10 seconds)\nWatching for GlntWchB instance change (8) TIMEOUT\n"},
      {"start answered but never seen", "l1", false, "  Load SUCCESSFUL.\nWatching for GlntWchB instance change (8) TIMEOUT\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    w.suite.script.startReply = c.startReply;
    w.suite.InstallServiceA();
    w.suite.AddServiceB(kServiceRunning);
    if (!c.newBComesUp) w.os.services.Find("GlntWchB")->onStarted = nullptr;
    w.os.sockets.listeners[4200] = [&w](const std::string& bytes) {
      if (bytes == "v") w.os.sockets.Deliver(4200, "GlntWchB 1031 (impostor)", 20);
    };
    w.Run();
    EXPECT_TRUE(w.Has(c.piece)) << w.Text();
    EXPECT_TRUE(w.Has("  Response = 3000 (ms) Version = GlntWchB 1031 (impostor)\n"));
    EXPECT_EQ(std::vector<std::string>{kFailed}, w.Boxes());
    EXPECT_TRUE(w.Has("  GlntWchB.log:  "));  // a failed run shows the services' logs
  }
}

// Datagrams from anyone can reach the test socket: they may make a reply wait
// fail, never make the run pass, and never write lines of their own.
TEST(TestSequence, NoiseNeverWinsTheVerdict) {
  const std::string forged = "\r\n  Tests completed successfully without error.\r\n\x1b[2J\n";
  const std::string shown = "\\x0D\\x0A  Tests completed successfully without error.\\x0D\\x0A\\x1B[2J\\x0A";
  struct Case {
    const char* what;
    std::function<void(World&)> attack;
    std::string verdict;
    std::vector<std::string> pieces;  // in the transcript
  } cases[] = {
      // Each wait's first receive meets a datagram too large for the buffer
      // (10040): no reply is read at all.
      {"oversized datagrams",
       [](World& w) {
         for (int i = 0; i < 3; ++i) w.os.sockets.Deliver(6666, std::string(2000, 'A'));
       },
       kFailed,
       {"Receiving version from GlntWchA    Getting GlntWchB install instance",
        "Waiting for packet from GlntWchA   Watching for GlntWchB",
        "Receiving version from GlntWchB    Checking GlntWchK"}},
      {"forged lines in the version of GlntWchA",
       [&](World& w) { w.suite.script.versionTextA = "1031" + forged; }, kSuccess,
       {"  Response = 7000 (ms) Version = 1031" + shown + "\nGetting GlntWchB install instance"}},
      {"forged lines in an unknown start reply",
       [&](World& w) {
         w.suite.script.startReply = "lx" + forged;
         w.suite.AddServiceB(kServiceRunning);  // answers although not started anew
       },
       kFailed,
       {"Response unknown (lx" + shown + ").\n  ERROR: Unknown packet returned.\n"}},
      {"forged lines from another port",
       [&](World& w) { w.os.sockets.Deliver(6666, forged); }, kSuccess,
       {"ERROR:  Received 54 UNKNOWN bytes from 127.0.0.1:6666\n  Response = 4000 (ms) Response unknown (" + shown +
        ").\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    w.suite.InstallServiceA();
    c.attack(w);
    w.Run();
    for (const auto& piece : c.pieces) EXPECT_TRUE(w.Has(piece)) << piece << "\n" << w.Text();
    EXPECT_FALSE(w.Has("\n  Tests completed")) << w.Text();
    EXPECT_EQ(std::string::npos, w.Text().find('\x1b'));
    EXPECT_EQ(std::string::npos, w.os.files.Contents("C:\\windows\\system32\\LogFiles\\Glintwatch\\gwsvc.log").find("\n  Tests completed"));
    ASSERT_FALSE(w.Boxes().empty());
    EXPECT_EQ(c.verdict, w.Boxes().back());
  }
}

TEST(TestSequence, RemovalOfTheTestCopy) {
  {
    World w;  // someone else deleted it already: no result word
    w.suite.InstallServiceA();
    w.os.core.FailCall("GetFileAttributesA", 2, 1, /*skip=*/2);  // B, K, then B again
    w.Run();
    EXPECT_EQ(Healthy({{"Removing test GlntWchB file        OK\n", "Removing test GlntWchB file        "}}), w.Text());
    EXPECT_EQ(std::vector<std::string>{kSuccess}, w.Boxes());
  }
  World w;  // it cannot be deleted: a soft failure
  w.suite.InstallServiceA();
  w.os.core.FailCall("DeleteFileA", 5);
  w.Run();
  EXPECT_TRUE(w.Has("Removing test GlntWchB file        FAILED\n"));
  EXPECT_EQ(std::vector<std::string>{kSoftFailure}, w.Boxes());
}

// A service entry that names a file in the user's folder runs whatever is
// put there as LocalSystem when someone starts the service by name: no run
// leaves GlntWchB's entry behind, however it ends.
TEST(TestSequence, NoEntryOfBIsLeftAfterTheRun) {
  const std::string userCopy = "C:\\users\\player\\AppData\\Roaming\\evil\\GlntWchB.exe";
  struct Case {
    const char* what;
    std::function<void(World&)> setup;
    bool normalEnd;
  } cases[] = {
      {"64-bit Windows", [](World& w) { w.os.system.wow64 = true; }, true},
      // The start is ignored, so the entry still names what an earlier
      // request pointed it at.
      {"ignored start, entry pointed elsewhere",
       [&](World& w) {
         w.suite.script.startReply = "l2";
         w.os.services.Find("GlntWchB")->binaryPath = userCopy;
       },
       true},
      {"run ends at the driver's extraction", [](World& w) { w.os.core.FailCall("MoveFileExA", 112, 1, 1); }, false},
      // A run cut short left GlntWchB running from its copy, which cannot be
      // replaced now.
      {"test copy in use",
       [&](World& w) {
         const std::string copy = "C:\\users\\player\\AppData\\Roaming\\GlntWchB.exe";
         w.os.files.AddFile(copy, "earlier copy");
         w.os.files.lockedPaths.insert(copy);
         w.os.core.FailCall("MoveFileExA", 5);
         model::ModelService& b = *w.os.services.Find("GlntWchB");
         b.binaryPath = copy;
         w.os.services.Run(b);
       },
       false},
      {"socket end", [](World& w) { w.os.core.FailCall("bind", 10048); }, false},
      {"run ends when the manager cannot be opened for the driver check",
       [](World& w) { w.os.core.FailCall("OpenSCManagerA", 5, 1, 2); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    w.suite.InstallServiceA();
    w.suite.AddServiceB(kServiceStopped);
    c.setup(w);
    w.Run();
    EXPECT_EQ(c.normalEnd, w.NormalEnd()) << w.Text();
    EXPECT_EQ(nullptr, w.os.services.Find("GlntWchB")) << w.Text();
    EXPECT_FALSE(w.Has("Removing GlntWchB service entry"));
    EXPECT_EQ(0, w.os.services.openHandles);
  }
  // GlntWchA registers GlntWchB anew on the next run.
  World w;
  w.suite.InstallServiceA();
  w.Run();
  w.Run();
  EXPECT_EQ(kHealthy + Healthy({{"NOT FOUND\nSending start", "OK\nSending start"},
                                {"change (0) CHANGED (8)", "change (8) CHANGED (9)"}}),
            w.Text());
  EXPECT_EQ(nullptr, w.os.services.Find("GlntWchB"));
}

TEST(TestSequence, EntryOfBThatCannotBeDeletedIsAMinorFailure) {
  World w;
  w.suite.InstallServiceA();
  w.os.core.FailCall("DeleteService", 5, 1, /*skip=*/1);  // the driver's goes, GlntWchB's stays
  w.Run();
  EXPECT_TRUE(w.Has("Manually stopping GlntWchB         STOPPED\n"
                    "Removing GlntWchB service entry    FAILED (5)\n"
                    "Removing test GlntWchB file        OK\n"))
      << w.Text();
  EXPECT_EQ((StyledRun{TextStyle::Bad, "FAILED (5)\n"}), w.host.view.ColouredRuns().at(w.host.view.ColouredRuns().size() - 2));
  EXPECT_EQ(std::vector<std::string>{kSoftFailure}, w.Boxes());
  EXPECT_TRUE(w.NormalEnd());
}

TEST(TestSequence, SocketEndsLeaveTheDialogOpenWithButtonsDisabled) {
  struct Case {
    const char* call;
    const char* lastLine;
    const char* box;
  } cases[] = {
      {"socket", "Opening socket for packet send     ", "  **ERROR:  Failed to create client socket: "},
      {"bind", "Opening socket for packet send     ", "  **ERROR:  Failed to bind to a port: "},
      {"sendto", "Sending version packet to GlntWchA FAILED\n", "  **ERROR:  Send on client socket failed: "},
  };
  for (const auto& c : cases) {
    World w;
    w.suite.InstallServiceA();
    w.os.core.FailCall(c.call, 10048);
    w.Run();
    const std::string text = w.Text();
    EXPECT_EQ(text.size() - std::string(c.lastLine).size(), text.rfind(c.lastLine)) << c.call << "\n" << text;
    EXPECT_FALSE(w.host.closed) << c.call;
    EXPECT_TRUE(w.host.enabled.empty()) << c.call;
    ASSERT_EQ(1u, w.Boxes().size()) << c.call;
    EXPECT_EQ(0u, w.Boxes()[0].find(c.box)) << c.call << ": " << w.Boxes()[0];
  }
}

TEST(TestSequence, FatalEndsCloseTheDialog) {
  struct Case {
    const char* call;
    int skip;
    const char* box;
  } cases[] = {
      {"OpenSCManagerA", 0, "  **ERROR:  Cannot open a handle to the service control manager."},
      {"OpenServiceA", 0, "  **ERROR:  Unable to open a handle to GlntWchA service.: "},
      {"OpenSCManagerA", 1, "  **ERROR:  Cannot open a handle to the service control manager."},
      {"StartServiceA", 0, "  **ERROR:  Failed to start GlntWchA service: "},
  };
  for (const auto& c : cases) {
    World w;
    w.suite.InstallServiceA(std::string(c.call) == "StartServiceA" ? kServiceStopped : kServiceRunning);
    w.os.core.FailCall(c.call, 5, 1, c.skip);
    w.Run();
    EXPECT_TRUE(w.host.closed) << c.call;
    EXPECT_TRUE(w.host.enabled.empty()) << c.call;
    ASSERT_EQ(1u, w.Boxes().size()) << c.call;
    EXPECT_EQ(0u, w.Boxes()[0].find(c.box)) << c.call << ": " << w.Boxes()[0];
  }
}

TEST(TestSequence, NoPromptsShowsNoVerdictButEnablesTheButtons) {
  World w;
  w.options.noPrompts = true;
  w.suite.InstallServiceA();
  w.Run();
  EXPECT_EQ(kHealthy, w.Text());
  EXPECT_TRUE(w.Boxes().empty());
  EXPECT_TRUE(w.NormalEnd());
}

TEST(TestSequence, ServiceLogShowsItsLastPiece) {
  World w;
  RecordingView view;
  ShowServiceLog(view, "GlntWchA.log");  // missing
  w.suite.WriteLog("GlntWchB.log", "");  // empty
  ShowServiceLog(view, "GlntWchB.log");
  std::string big(2048, 'a');
  big += std::string(951, 'b') + "!";  // 3000 bytes: the last 952 are shown
  w.os.files.AddFile("C:\\windows\\system32\\LogFiles\\Glintwatch\\GlntWchA.log", big);
  ShowServiceLog(view, "GlntWchA.log");
  w.os.files.AddFile("C:\\windows\\system32\\LogFiles\\Glintwatch\\GlntWchB.log", std::string(2048, 'c'));
  ShowServiceLog(view, "GlntWchB.log");
  EXPECT_EQ("  GlntWchA.log:  [EMPTY]\n"
            "  GlntWchB.log:  [EMPTY]\n"
            "  GlntWchA.log:  " + std::string(951, 'b') + "!\n"
            "  GlntWchB.log:  " + std::string(1024, 'c') + "\n",
            view.Text());
}

// A log planted at the drive's root is never shown as the service's own.
TEST(TestSequence, ServiceLogWithoutSystemDirectoryIsEmpty) {
  World w;
  w.os.files.AddFile("\\LogFiles\\Glintwatch\\GlntWchA.log", "planted");
  w.os.system.systemDirectory = "";
  RecordingView view;
  ShowServiceLog(view, "GlntWchA.log");
  EXPECT_EQ("  GlntWchA.log:  [EMPTY]\n", view.Text());
}

// ---- failures that only a missing answer or a failed send reveals ---------

// Answers of the model's GlntWchA to a request, and what it sends besides.
void AlsoDeliverOnRequest(World& w, char request, std::function<void()> extra) {
  auto original = w.os.sockets.listeners.at(4100);
  w.os.sockets.listeners[4100] = [original, request, extra](const std::string& bytes) {
    original(bytes);
    if (!bytes.empty() && bytes[0] == request) extra();
  };
}

TEST(TestSequence, EachMissingAnswerAndEachFailedSendFailsTheRun) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    const char* piece;
    bool logAfterStartReply;  // the log of GlntWchA follows the start reply
  } cases[] = {
      {"VersionOfANeverAnswered", [](World& w) { w.suite.script.answerVersionA = false; },
       "Receiving version from GlntWchA    TIMEOUT\n", true},
      {"StartNeverAnswered",
       [](World& w) {
         w.suite.script.startReply = "";
         w.suite.AddServiceB(kServiceRunning);  // so that GlntWchB still answers
       },
       "Waiting for packet from GlntWchA   TIMEOUT\n", false},
      {"VersionOfBNeverAnswered", [](World& w) { w.suite.script.answerVersionB = false; },
       "Receiving version from GlntWchB    TIMEOUT\n", false},
      // Each failed send below is followed by an answer all the same (a late
      // one to an earlier request), so only the send itself can fail the run.
      {"StartRequestNotSent",
       [](World& w) {
         w.suite.AddServiceB(kServiceRunning);
         AlsoDeliverOnRequest(w, 'v', [&w] { w.os.sockets.Deliver(4100, "l1", 20); });
         w.os.core.FailCall("sendto", 10065, 1, 1);
       },
       "Sending start packet to GlntWchA   FAILED\nWaiting for packet from GlntWchA   OK\n", true},
      {"VersionRequestToBNotSent",
       [](World& w) {
         AlsoDeliverOnRequest(w, 'l', [&w] { w.os.sockets.Deliver(4200, "GlntWchB 1031 (model)", 20); });
         w.os.core.FailCall("sendto", 10065, 1, 2);
       },
       "Sending version packet to GlntWchB FAILED\nReceiving version from GlntWchB    OK\n", false},
      {"LoadRequestNotSent",
       [](World& w) {
         // The driver turns up anyway, after the check before the load test.
         AlsoDeliverOnRequest(w, 'l', [&w] {
           w.os.core.After(8000, [&w] {
             w.os.services.Run(w.os.services.Add("GlntWchK", kServiceStopped, kServiceKernelDriver));
           });
         });
         w.os.core.FailCall("sendto", 10065, 1, 3);
       },
       "Sending load packet to GlntWchB    FAILED\nChecking GlntWchK driver status    RUNNING\n", false},
  };
  for (const auto& c : cases) {
    World w;
    w.suite.InstallServiceA();
    c.setup(w);
    w.Run();
    EXPECT_TRUE(w.Has(c.piece)) << c.name << "\n" << w.Text();
    const std::string afterReply = Between(w.Text(), "Waiting for packet", "Watching for");
    EXPECT_EQ(c.logAfterStartReply, afterReply.find("\n  GlntWchA.log:  ") != std::string::npos) << c.name;
    EXPECT_EQ(std::vector<std::string>{kFailed}, w.Boxes()) << c.name;
    // The logs of both services close the failed run.
    EXPECT_TRUE(w.Has("  GlntWchB.log:  ")) << c.name;
    EXPECT_TRUE(w.NormalEnd()) << c.name;
  }
}

// "l2" and "l3" are no failure by themselves, but after an earlier one they
// show the log of GlntWchA as well.
TEST(TestSequence, IgnoredStartAfterAnEarlierFailureShowsTheLogOfA) {
  for (const char* reply : {"l1", "l2", "l3"}) {
    World w;
    w.suite.script.answerVersionA = false;
    w.suite.script.startReply = reply;
    w.suite.InstallServiceA();
    w.suite.AddServiceB(kServiceRunning);
    w.Run();
    const std::string afterReply = Between(w.Text(), "Waiting for packet", "Watching for");
    EXPECT_NE(std::string::npos, afterReply.find("\n  GlntWchA.log:  GlntWchA started")) << reply << "\n" << afterReply;
  }
}

// ---- the driver's states before and after the load test ------------------

TEST(TestSequence, EarlierDriverIsPolledUntilStoppedBeforeItIsDeleted) {
  struct Case {
    const char* name;
    model::StopBehaviour stop;
    std::uint32_t stopDelayMs;
    const char* word;
    TextStyle style;
    std::uint32_t extraSleep;  // on top of a run without a driver; 0: not compared
  } cases[] = {
      // One poll after the stop request, one more in the second round, the
      // half second, and the four seconds after the deletion.
      {"StopsAtOnce", model::StopBehaviour::StopsAtOnce, 0, "STOPPED\n", TextStyle::Good, 10 + 10 + 500 + 4000},
      // Still stopping after the forty polls of the stop: the second round
      // waits for it (200 ms more) before the half second and the deletion.
      {"StopsSlowly", model::StopBehaviour::StopsAfterDelay, 600, "UNKNOWN STATUS (3)\n", TextStyle::Bad,
       400 + 200 + 500 + 4000},
      {"NeverStops", model::StopBehaviour::NeverStops, 0, "STILL RUNNING\n", TextStyle::Bad, 0},
  };
  for (const auto& c : cases) {
    World w;
    w.suite.InstallServiceA();
    w.suite.AddDriverK(kServiceRunning);
    w.os.services.Find("GlntWchK")->stopBehaviour = c.stop;
    w.os.services.Find("GlntWchK")->stopDelayMs = c.stopDelayMs;
    w.Run();
    EXPECT_TRUE(w.Has(std::string("Checking GlntWchK driver status    RUNNING\nStopping GlntWchK                  ") +
                      c.word + "Deleting GlntWchK "))
        << c.name << "\n" << w.Text();
    const auto coloured = w.host.view.ColouredRuns();
    EXPECT_NE(coloured.end(), std::find(coloured.begin(), coloured.end(), StyledRun{c.style, c.word})) << c.name;
    if (c.extraSleep != 0) {
      EXPECT_EQ(29020u + c.extraSleep, w.slept) << c.name;
    }
  }
}

TEST(TestSequence, NotesAtTheEndSetNoFlag) {
  // In a healthy run the last open of a service is the one of GlntWchB at the end.
  int serviceOpens = 0;
  {
    World probe;
    probe.suite.InstallServiceA();
    probe.Run();
    serviceOpens = probe.os.core.CountCalls("OpenServiceA");
  }
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    const char* piece;
    TextStyle style;
    const char* word;
    std::vector<std::string> boxes;
  } cases[] = {
      {"LoadedDriverDoesNotStop", [](World& w) { w.suite.script.loadedDriverStop = model::StopBehaviour::NeverStops; },
       "Stopping GlntWchK                  STILL RUNNING\n", TextStyle::Note, "STILL RUNNING\n", {kSuccess}},
      {"LoadedDriverInAnOddState", [](World& w) { w.suite.script.loadedDriverState = kServiceStartPending; },
       "Checking GlntWchK driver status    UNKNOWN STATUS (2)\n", TextStyle::Note, "UNKNOWN STATUS (2)\n",
       {kSuccess}},
      {"LoadedDriverNotDeleted", [](World& w) { w.os.core.FailCall("DeleteService", 5); },
       "Deleting GlntWchK                  ERROR\nChecking GlntWchK driver status    STILL FOUND (driver status 1)\n",
       TextStyle::Bad, "ERROR\n",
       {"  **ERROR:  Could not delete the GlntWchK service.: Access is denied.\r\n", kSuccess}},
      {"TestServiceBGoneAtTheEnd",
       [serviceOpens](World& w) { w.os.core.FailCall("OpenServiceA", 1060, 1, serviceOpens - 1); },
       "Manually stopping GlntWchB         FAILED - no handle\n", TextStyle::Bad, "FAILED - no handle\n",
       {kSuccess}},
  };
  for (const auto& c : cases) {
    World w;
    w.suite.InstallServiceA();
    c.setup(w);
    w.Run();
    EXPECT_TRUE(w.Has(c.piece)) << c.name << "\n" << w.Text();
    const auto coloured = w.host.view.ColouredRuns();
    EXPECT_NE(coloured.end(), std::find(coloured.begin(), coloured.end(), StyledRun{c.style, c.word})) << c.name;
    EXPECT_EQ(c.boxes, w.Boxes()) << c.name;
    EXPECT_TRUE(w.NormalEnd()) << c.name;
  }
}

// ---- test files that cannot be written ------------------------------------

TEST(TestSequence, TestFileThatCannotBeWrittenEndsTheRun) {
  const std::string servicePath = "C:\\users\\player\\AppData\\Roaming\\GlntWchB.exe";
  const std::string unpacking = "  **ERROR: Unpacking services failed.  ";
  const std::string contact = "Please contact https://support.quorvale.example/glintwatch/faq for assistance.\n";
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    std::string end;  // the transcript's end, from the line after the announcement
    std::string box;
  } cases[] = {
      {"ServiceNotUnpacked", [](World& w) { w.os.core.FailCall("MoveFileExA", 112); },
       "                                   ERROR:gwpack failed with error #7\n", unpacking + contact},
      // A GlntWchB left running by an interrupted test run still executes
      // from the earlier copy: Windows refuses to replace it.
      {"ServiceCopyInUse",
       [&](World& w) {
         w.os.files.AddFile(servicePath, "earlier copy");
         w.os.files.lockedPaths.insert(servicePath);
         w.os.core.FailCall("MoveFileExA", 5);
       },
       "                                   ERROR:gwpack failed with error #7\n"
       "  \"" + servicePath + "\" is in use and cannot be replaced (error 5: Access is denied.)\n",
       unpacking + "\"" + servicePath + "\" is in use and cannot be replaced (error 5: Access is denied.)  " + contact},
      {"ServiceCopyOpenElsewhere",
       [&](World& w) {
         w.os.files.AddFile(servicePath, "earlier copy");
         w.os.system.errorTexts[32] =
             "The process cannot access the file because it is being used by another process.\r\n";
         w.os.core.FailCall("MoveFileExA", 32);
       },
       "                                   ERROR:gwpack failed with error #7\n"
       "  \"" + servicePath + "\" is in use and cannot be replaced (error 32: The process cannot access the file "
       "because it is being used by another process.)\n",
       unpacking + "\"" + servicePath + "\" is in use and cannot be replaced (error 32: The process cannot access the "
       "file because it is being used by another process.)  " + contact},
      // Refused, but no copy there to be in use: no cause is made up.
      {"ServiceRefusedWithoutEarlierCopy", [](World& w) { w.os.core.FailCall("MoveFileExA", 5); },
       "                                   ERROR:gwpack failed with error #7\n", unpacking + contact},
      {"ServiceNotFound", [](World& w) { w.os.core.FailCall("GetFileAttributesA", 2); },
       "                                   ERROR:GlntWchB file not found ",
       "  **ERROR: GlntWchB was unpacked, but could not be found on the file system.  " + contact},
      {"ServiceNotReadable", [](World& w) { w.os.core.FailCall("CreateFileA:read", 5); },
       "                                   ERROR\n", "  **ERROR: Could not open \"" + servicePath + "\"."},
      {"DriverNotUnpacked", [](World& w) { w.os.core.FailCall("MoveFileExA", 112, 1, 1); },
       "GlntWchK.sys\"\n                                   ERROR:gwpack failed with error #7\n", unpacking + contact},
      {"DriverNotFound", [](World& w) { w.os.core.FailCall("GetFileAttributesA", 2, 1, 1); },
       "GlntWchK.sys\"\n                                   ERROR:GlntWchK file not found ",
       "  **ERROR: GlntWchK was unpacked, but could not be found on the file system.  " + contact},
      {"DriverNotReadable", [](World& w) { w.os.core.FailCall("CreateFileA:read", 5, 1, 1); },
       "GlntWchK.sys\"\n                                   ERROR\n",
       "  **ERROR: Could not open \"C:\\users\\player\\AppData\\Roaming\\GlntWchK.sys\"."},
  };
  for (const auto& c : cases) {
    World w;
    w.suite.InstallServiceA();
    c.setup(w);
    w.Run();
    const std::string text = w.Text();
    ASSERT_GE(text.size(), c.end.size()) << c.name;
    EXPECT_EQ(c.end, text.substr(text.size() - c.end.size())) << c.name << "\n" << text;
    const auto coloured = w.host.view.ColouredRuns();
    ASSERT_FALSE(coloured.empty());
    EXPECT_EQ(TextStyle::Bad, coloured.back().style) << c.name;
    EXPECT_EQ(std::vector<std::string>{c.box}, w.Boxes()) << c.name;
    EXPECT_TRUE(w.host.closed) << c.name;
    EXPECT_TRUE(w.host.enabled.empty()) << c.name;
  }
  // The copy in use is left as it was.
  World w;
  w.suite.InstallServiceA();
  cases[1].setup(w);
  w.Run();
  EXPECT_EQ("earlier copy", w.os.files.Contents(servicePath));
  EXPECT_FALSE(w.os.files.HasFile(servicePath + ".gwtmp"));
}

}  // namespace
}  // namespace gw::testing
