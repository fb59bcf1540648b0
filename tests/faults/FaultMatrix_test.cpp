// Every fallible Windows call of the install, uninstall and test runs failed
// once, on its own, against the in-memory model: each run must still end, in
// one of the ways the program defines, with a complete setup log and nothing
// left open.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/CommandLine.h"
#include "common/SetupLog.h"
#include "common/SetupOptions.h"
#include "diagnostics/TestSequence.h"
#include "engine/RunHost.h"
#include "platform/model/ModelSuite.h"
#include "tests/faults/FaultMatrix.h"
#include "tests/support/FakePageHost.h"
#include "tests/support/FakeTestHost.h"
#include "tests/support/ModelTest.h"
#include "tests/support/RunFixture.h"
#include "ui/InstallPageRun.h"

namespace gw::testing::faults {
namespace {

constexpr const char* kGameFolder = "C:\\Games\\Quillbarrow";

const std::string kInstallFinished = "Installation Finished.\n\nPlease click \"Next\" to test the Glintwatch services.";
const std::string kUninstallFinished = "Finished!  ";

// The page's end when the install stops with Back enabled.
bool EndsAtStopCause(const std::string& text) {
  return EndsWith(text, Pad("Extracting GlntWchA service")) ||
         EndsWith(text, Pad("Verifying service authenticity") + "ERROR\n") ||
         EndsWith(text, Pad("Starting Glintwatch service") + "ERROR\n");
}

bool ShowsStopCause(const std::string& text) {
  return Contains(text, Pad("Verifying service authenticity") + "ERROR\n") ||
         Contains(text, Pad("Starting Glintwatch service") + "ERROR\n");
}

// The one line an install that removed the earlier suite and then failed
// adds: the suite was put back, or why it could not be.
const std::string kRestored = "\nGlintwatch service restored: GlntWchA runs from the ";
const std::string kNotRestored = "\nERROR - Glintwatch service not restored: ";

// The text without its restore line, and whether it had one (and the reason
// it gives, when the suite could not be put back).
std::string WithoutRestoreLine(const std::string& text, bool& restoreLine, std::string& reason) {
  restoreLine = false;
  for (const std::string& start : {kRestored, kNotRestored}) {
    const std::size_t at = text.find(start);
    if (at == std::string::npos) continue;
    const std::size_t end = text.find('\n', at + 1);
    if (end == std::string::npos) continue;
    restoreLine = true;
    if (start == kNotRestored) reason = text.substr(at + start.size(), end - at - start.size());
    return text.substr(0, at) + text.substr(end + 1);
  }
  return text;
}

// Options, install mode and command line of one world; those of before
// come back when it goes.
struct Settings {
  SetupOptions options;
  SettingsScope scope{options};
};

void CheckNothingOpen(model::ModelPlatform& os, std::vector<std::string>& problems) {
  const struct {
    const char* what;
    int count;
  } counts[] = {{"service handles", os.services.openHandles}, {"registry keys", os.registry.openKeys},
                {"sockets", os.sockets.openSockets},          {"tokens", os.system.openTokens},
                {"trust handles", os.trust.liveHandles},      {"COM objects", os.firewall.liveObjects},
                {"strings", os.firewall.liveStrings}};
  for (const auto& count : counts)
    if (count.count != 0) problems.push_back(std::to_string(count.count) + " " + count.what + " left open");
}

// ---- install and uninstall ------------------------------------------------

enum class RunKind { InstallInteractive, InstallUnattended, Uninstall };

// A machine with the whole suite installed and running, and the install
// page about to start its run. So that the clean runs reach the process
// checks, one service ignores its stop request (its process can be ended):
// GlntWchB for an install, GlntWchA for an uninstall. The unattended install
// finds no un-installer entry, so it creates one.
template <RunKind Kind>
class RunWorld {
 public:
  RunWorld() {
    Options().installMode = Kind != RunKind::Uninstall;
    if (Kind == RunKind::InstallUnattended)
      ReadArgs({"-i", "--no-display", "--i-accept-the-gw-eula", "--install-dlls", kGameFolder});
    if (Kind == RunKind::Uninstall) ReadArgs({"-u", "--no-prompts"});
    os.files.AddFile(os.system.executablePath, "setup program bytes");
    os.files.AddDir(kGameFolder);
    os.trust.signatures[L"C:\\windows\\system32\\GlntWchA.exe"] = {};  // a good signature
    os.services.Add("GlntWchA", kServiceRunning);
    os.services.Add("GlntWchB", kServiceRunning);
    os.services.Add("GlntWchK", kServiceRunning, kServiceKernelDriver);
    os.files.AddFile(kServiceAPath, "old A");
    os.files.AddFile("C:\\windows\\system32\\GlntWchB.exe", "old B");
    os.files.AddFile("C:\\windows\\system32\\drivers\\GlntWchK.sys", "old K");
    os.files.AddFile("C:\\windows\\system32\\LogFiles\\Glintwatch\\GlntWchA.log", "a log");
    os.files.AddFile("C:\\windows\\system32\\LogFiles\\Glintwatch\\GlntWchB.log", "b log");
    os.registry.SetDword("SOFTWARE\\Quorvale\\GlntWchA", "Port", 1);
    os.registry.SetDword("SOFTWARE\\Quorvale\\GlntWchB", "Port", 2);
    if (Kind != RunKind::InstallUnattended) {
      for (const char* name :
           {"displayname", "displayversion", "uninstallstring", "helplink", "urlinfoabout", "publisher"})
        os.registry.keys[model::ModelRegistry::Normalise(kUninstallKeyPath)][name] = {kRegExpandSz, "x"};
    }
    os.services.Find(Kind == RunKind::Uninstall ? "GlntWchA" : "GlntWchB")->stopBehaviour =
        model::StopBehaviour::NeverStops;
  }
  RunWorld(const RunWorld&) = delete;
  RunWorld& operator=(const RunWorld&) = delete;

  void Inject(const Injection& fault) {
    injected_.insert(fault.call);
    faults::Inject(os, fault);
  }

  // The outcome names a restore and, when there was none, its reason.
  RunReport Run(bool faultInLogWrite) {
    RunReport report = RunOnce(faultInLogWrite);
    bool restoreLine = false;
    std::string notRestored;
    WithoutRestoreLine(host.view.Text(), restoreLine, notRestored);
    if (restoreLine) report.outcome += notRestored.empty() ? ", suite restored" : ", not restored: " + notRestored;
    return report;
  }

  RunReport RunOnce(bool faultInLogWrite) {
    RunReport report;
    const std::optional<int> ended = GuardedRun(os, report, [&] { InstallPageIdle(host, flags); });
    if (!ended) return report;
    const int exitCode = *ended;
    bool restoreLine = false;
    std::string notRestored;
    const std::string text = WithoutRestoreLine(host.view.Text(), restoreLine, notRestored);
    std::vector<std::string>& problems = report.problems;
    if (Kind != RunKind::Uninstall && !flags.runFinished) CheckSuiteBack(restoreLine, notRestored, problems);

    if (!LogMatchesPage(os.files.Contents(kSetupLogPath), StepAppends(host.view), faultInLogWrite))
      problems.push_back("setup log differs from the page");
    if (options().noDisplay && !os.ui.boxes.empty())
      problems.push_back("box shown under --no-display: " + os.ui.boxes.front().text);

    if (exitCode >= 0) {
      report.outcome = "exit " + std::to_string(exitCode);
      CheckExit(exitCode, text, problems);
      if (host.events.empty() || host.events.back() != "force-close")
        problems.push_back("process ended without closing the page");
      return report;
    }
    CheckNothingOpen(os, problems);
    if (flags.runFinished) {
      report.outcome = "finished";
      CheckFinished(text, problems);
      return report;
    }
    const bool back = !host.events.empty() && host.events.back() == "back:on";
    report.outcome = back ? "stopped, Back" : "stopped";
    if (Kind == RunKind::Uninstall) problems.push_back("uninstall returned without finishing");
    if (Kind == RunKind::InstallUnattended)
      problems.push_back("unattended install returned unfinished: the hidden wizard waits for ever");
    if (!back) problems.push_back("stopped without enabling Back");
    if (!EndsAtStopCause(text)) problems.push_back("stopped without a stop cause on the page");
    return report;
  }

  Trace TraceOf() const { return {os.core.calls, StepAppends(host.view)}; }

 private:
  SetupOptions& options() { return settings_.options; }

  // Each exit code with the cause the program documents for it.
  void CheckExit(int code, const std::string& text, std::vector<std::string>& problems) {
    bool documented = false;
    switch (code) {
      case 3:
        documented = injected_.count("OpenSCManagerA") != 0;
        break;
      case 4:
        documented = Kind != RunKind::Uninstall && injected_.count("OpenServiceA") != 0 && EndsWith(text, "\"\n") &&
                     Contains(text, "\tInstalled at \"");
        break;
      case 5:
        documented = Kind != RunKind::Uninstall && EndsWith(text, Pad("Installing Glintwatch service") + "ERROR\n");
        break;
      case 6:
        documented = Kind == RunKind::InstallUnattended &&
                     (EndsWith(text, "ERROR - Failed to create \"gwclgame.cfg\"\n") ||
                      EndsWith(text, "ERROR - Failed to open \"gwclgame.cfg\"\n") ||
                      EndsWith(text, "ERROR - Failed to write to \"gwclgame.cfg\"\n"));
        break;
      case 7:
        documented = Kind == RunKind::InstallUnattended && EndsAtStopCause(text);
        break;
      default:
        break;
    }
    if (!documented) problems.push_back("exit code " + std::to_string(code) + " without its documented cause");
  }

  // However an install ends short of its end, a GlntWchA runs afterwards
  // from a GlntWchA.exe that passed its check, or the log says why not.
  void CheckSuiteBack(bool restoreLine, const std::string& notRestored, std::vector<std::string>& problems) {
    if (restoreLine && notRestored.empty()) {
      if (!ServiceARuns()) problems.push_back("the log says the suite was restored, but GlntWchA does not run");
      return;
    }
    if (!ServiceARuns() && !restoreLine) problems.push_back("ended with no GlntWchA running and no line that says why");
  }

  bool ServiceARuns() {
    const model::ModelService* serviceA = os.services.Find("GlntWchA");
    const std::string image = os.files.Contents(kServiceAPath);
    return serviceA != nullptr && !serviceA->markedForDelete && serviceA->state == kServiceRunning &&
           os.files.Normalise(serviceA->binaryPath) == os.files.Normalise(kServiceAPath) &&
           !image.empty();
  }

  void CheckFinished(const std::string& text, std::vector<std::string>& problems) {
    const bool install = Kind != RunKind::Uninstall;
    if (!EndsWith(text, install ? kInstallFinished : kUninstallFinished))
      problems.push_back("finished without the closing text");
    if (host.view.CurrentStyle() != TextStyle::Normal) problems.push_back("finished in a coloured style");
    const std::size_t n = host.events.size();
    if (n < 2 || host.events[n - 2] != "next:on" || host.events[n - 1] != "back:on")
      problems.push_back("finished without enabling Next and Back");
    if (!install) return;
    // A finished install is a success: the fresh GlntWchA must be running.
    if (ShowsStopCause(text)) problems.push_back("finished although the page shows a stop cause");
    const model::ModelService* serviceA = os.services.Find("GlntWchA");
    if (serviceA == nullptr || serviceA->markedForDelete) {
      problems.push_back("finished without a GlntWchA service");
    } else if (serviceA->state != kServiceRunning) {
      problems.push_back("finished with GlntWchA not running");
    }
    // An earlier GlntWchA.exe that another program holds stays, and is used.
    const std::string image = os.files.Contents(kServiceAPath);
    const bool keptInUse = Contains(text, Pad("Extracting GlntWchA service") + "IN USE\n");
    if (image.empty() || (image == "old A") != keptInUse) problems.push_back("finished without the new GlntWchA.exe");
  }

  model::ModelPlatform os;
  Settings settings_;
  FakePageHost host{os.core};
  RunPageFlags flags;
  std::set<std::string> injected_;  // the names made to fail
};

// ---- the test run ------------------------------------------------------------

const std::string kVerdictSuccess = "  Tests completed successfully without error.";
const std::string kVerdictFailed = "  WARNING:  One or more tests failed.";
const std::string kVerdictSoft = "  WARNING:  Some of tests failed, however you may still be able to play";

// A reply wait that ended on a receive error: its line is followed (after any
// unknown datagrams) by neither a result word nor "TIMEOUT".
bool ReplyWaitEndedOnAnError(const std::string& text) {
  for (const char* label : {"Receiving version from GlntWchA    ", "Waiting for packet from GlntWchA   ",
                            "Receiving version from GlntWchB    "}) {
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
      std::size_t next = at + std::string(label).size();
      while (text.compare(next, 9, "ERROR:  R") == 0) {  // "ERROR:  Received %d UNKNOWN bytes ...": two lines
        next = text.find('\n', next);
        next = next == std::string::npos ? next : text.find('\n', next + 1);
        if (next == std::string::npos) return false;
        ++next;
      }
      if (next < text.size() && text.compare(next, 3, "OK\n") != 0 && text.compare(next, 8, "TIMEOUT\n") != 0)
        return true;
    }
  }
  return false;
}

// The verdict the transcript calls for: any failed port, reply wait (a
// time-out or a receive error), send, load or driver check fails the test;
// an unknown start reply or a test copy left behind is a soft failure.
std::string ExpectedVerdict(const std::string& text) {
  bool failed = Contains(text, "Getting port for GlntWchA          FAILED\n") ||
                Contains(text, "Getting port for GlntWchB          FAILED\n") ||
                Contains(text, "Sending start packet to GlntWchA   FAILED\n") ||
                Contains(text, "Sending version packet to GlntWchB FAILED\n") ||
                Contains(text, "Sending load packet to GlntWchB    FAILED\n") || Contains(text, "  Load FAILED.\n") ||
                // A start that was ignored or never seen: GlntWchB's answers are not this run's.
                Contains(text, "  Load IGNORED.") || Contains(text, "TIMEOUT\n") || ReplyWaitEndedOnAnError(text);
  const std::size_t load = text.find("Sending load packet to GlntWchB");
  if (load != std::string::npos && text.find("Checking GlntWchK driver status    NOT FOUND\n", load) != std::string::npos)
    failed = true;
  const bool soft = Contains(text, "  ERROR: Unknown packet returned.\n") ||
                    Contains(text, "Removing test GlntWchB file        FAILED\n") ||
                    Contains(text, "Removing GlntWchB service entry    FAILED");
  return failed ? kVerdictFailed : soft ? kVerdictSoft : kVerdictSuccess;
}

// The boxes a forced close may follow.
bool IsFatalBox(const std::string& box) {
  for (const char* start : {"  **ERROR:  Cannot open a handle to the service control manager.",
                            "  **ERROR:  Unable to open a handle to GlntWchA service.",
                            "  **ERROR:  Failed to start GlntWchA service",
                            "  **ERROR: The version of GlntWchA installed on your system is outdated.",
                            "  **ERROR: Unpacking services failed.", "  **ERROR: Could not open \""})
    if (box.compare(0, std::string(start).size(), start) == 0) return true;
  return Contains(box, " was unpacked, but could not be found on the file system.");
}

bool IsSocketBox(const std::string& box) {
  for (const char* start : {"  **ERROR:  Failed to create client socket: ",
                            "  **ERROR:  Failed to enable non-blocking on the socket: ",
                            "  **ERROR:  Failed to bind to a port: ", "  **ERROR:  Send on client socket failed: "})
    if (box.compare(0, std::string(start).size(), start) == 0) return true;
  return false;
}

// The suite installed, GlntWchA stopped (so the run starts it) and a driver
// left running from earlier (so the run stops and deletes it first).
class TestRunWorld {
 public:
  TestRunWorld() : suite(os) {
    os.files.AddDir(os.system.appDataDirectory);
    os.system.osDescription = "Windows 10 (build 19045)";
    os.firewall.applications.push_back({L"C:\\windows\\system32\\GlntWchA.exe", L"GlntWchA", true});
    suite.InstallServiceA(kServiceStopped);
    suite.AddDriverK(kServiceRunning);
  }

  void Inject(const Injection& fault) {
    injected_.insert(fault.call);
    faults::Inject(os, fault);
  }

  RunReport Run(bool faultInLogWrite) {
    RunReport report;
    const std::optional<int> ended = GuardedRun(os, report, [&] { RunServiceTests(host); });
    if (!ended) return report;
    const int exitCode = *ended;
    std::vector<std::string>& problems = report.problems;
    if (exitCode >= 0) problems.push_back("the test run ended the process");
    const std::string text = host.view.Text();
    const std::vector<std::string> boxes = os.ui.BoxTexts();
    const std::string lastBox = boxes.empty() ? std::string() : boxes.back();

    // The file alone gets the banner's companion line.
    std::string log = os.files.Contents(kSetupLogPath);
    const std::string fileOnly = "  Glintwatch DLL Install Files Included";
    const std::size_t at = log.find(fileOnly);
    if (at != std::string::npos) log.erase(at, fileOnly.size());
    if (!LogMatchesPage(log, StepAppends(host.view), faultInLogWrite)) problems.push_back("setup log differs from the page");
    // The dialog goes, the program goes on: nothing may stay open.
    CheckNothingOpen(os, problems);

    const bool buttons = host.enabled == std::vector<std::string>{"Copy", "OK"};
    if (buttons && !host.closed) {
      const std::string verdict = ExpectedVerdict(text);
      report.outcome = verdict == kVerdictSuccess ? "normal end, success"
                       : verdict == kVerdictFailed ? "normal end, tests failed"
                                                   : "normal end, soft failure";
      if (!EndsWith(text, "----------------------------------\n  Tests finished.\n"))
        problems.push_back("normal end without the closing lines");
      if (host.view.CurrentStyle() != TextStyle::Normal) problems.push_back("ended in a coloured style");
      if (lastBox.compare(0, verdict.size(), verdict) != 0)
        problems.push_back("verdict \"" + lastBox.substr(0, 40) + "\" where the transcript calls for \"" +
                           verdict.substr(0, 40) + "\"");
    } else if (host.closed && host.enabled.empty()) {
      report.outcome = "forced close";
      if (!IsFatalBox(lastBox)) problems.push_back("forced close without a fatal cause: " + lastBox.substr(0, 60));
    } else if (!host.closed && host.enabled.empty()) {
      report.outcome = "socket end";
      if (std::none_of(injected_.begin(), injected_.end(), IsSocketCall))
        problems.push_back("socket end without a socket failure");
      if (!IsSocketBox(lastBox)) problems.push_back("socket end without the socket box: " + lastBox.substr(0, 60));
      if (!EndsWith(text, Pad("Opening socket for packet send")) &&
          !EndsWith(text, "Sending version packet to GlntWchA FAILED\n"))
        problems.push_back("socket end after the first request");
    } else {
      report.outcome = "inconsistent end";
      problems.push_back("dialog closed with its buttons enabled");
    }
    return report;
  }

  Trace TraceOf() const { return {os.core.calls, StepAppends(host.view)}; }

 private:
  Settings settings_;
  model::ModelPlatform os;
  model::ModelSuite suite;
  FakeTestHost host{os.core};
  std::set<std::string> injected_;  // the names made to fail
};

// ---- the matrix ------------------------------------------------------------

// The coverage figure over the matrices run: distinct (call, place) sites
// failed, the distinct fallible call names they cover, and those names
// against every name the model can fail.
class CoverageReport : public ::testing::Environment {
 public:
  void Add(const MatrixResult& result) {
    for (const auto& site : result.sites) sites_.insert(result.sequence + "|" + site.first + "|" + site.second);
    names_.insert(result.names.begin(), result.names.end());
    runs_ += result.rows.size();
  }
  void TearDown() override {
    if (runs_ == 0 || !TableWanted()) return;
    std::vector<std::string> unreached;
    for (const auto& name : AllFallibleNames())
      if (names_.count(name) == 0) unreached.push_back(name);
    std::printf("== fault coverage: %zu faulted runs; %zu (call, place) sites failed, covering %zu distinct "
                "fallible call names; the sequences reach %zu of the %zu names the model can fail (not reached: "
                "%s)\n",
                runs_, sites_.size(), names_.size(), names_.size(), AllFallibleNames().size(),
                unreached.empty() ? "none" : Joined(unreached, ", ").c_str());
  }

 private:
  std::set<std::string> sites_;
  std::set<std::string> names_;
  std::size_t runs_ = 0;
};

CoverageReport* const coverage =
    static_cast<CoverageReport*>(::testing::AddGlobalTestEnvironment(new CoverageReport));

void ExpectBehaved(MatrixResult result, const std::string& cleanOutcome) {
  coverage->Add(result);
  EXPECT_EQ(cleanOutcome, result.clean.outcome) << result.sequence;
  EXPECT_TRUE(result.clean.problems.empty()) << result.sequence << ": " << Joined(result.clean.problems, "; ");
  EXPECT_FALSE(result.rows.empty()) << result.sequence;
  // A name the model fails that the list above does not know would be left
  // out of the coverage figure.
  for (const auto& name : result.names) EXPECT_EQ(1u, AllFallibleNames().count(name)) << name;
  for (Row& row : result.rows) {
    EXPECT_TRUE(row.report.problems.empty())
        << result.sequence << ": " << row.fault.call << " #" << row.fault.occurrence << " (" << row.place << ")"
        << (row.second ? " after " + row.after.call + " #" + std::to_string(row.after.occurrence) : std::string())
        << " ended \"" << row.report.outcome << "\": " << Joined(row.report.problems, "; ");
  }
  if (TableWanted()) std::printf("%s", Table(result).c_str());
}

TEST(FaultMatrix, InstallInteractive) {
  ExpectBehaved(RunMatrix<RunWorld<RunKind::InstallInteractive>>("install, interactive"), "finished");
}

TEST(FaultMatrix, InstallUnattended) {
  ExpectBehaved(RunMatrix<RunWorld<RunKind::InstallUnattended>>("install, -i --no-display --install-dlls"),
                "finished");
}

TEST(FaultMatrix, Uninstall) {
  ExpectBehaved(RunMatrix<RunWorld<RunKind::Uninstall>>("uninstall, -u --no-prompts"), "finished");
}

TEST(FaultMatrix, TestRun) { ExpectBehaved(RunMatrix<TestRunWorld>("test run"), "normal end, success"); }

// ---- faults the matrix found ---------------------------------------------------

// The log's folder is there, but checking for it fails once: creating it then
// fails too, because it exists. The opening of the file decides, so the line
// still reaches the log.
TEST(FaultLog, FailedFolderCheckStillWritesTheLine) {
  Settings settings;
  model::ModelPlatform os;
  os.files.AddDir("C:\\windows\\system32\\LogFiles\\Glintwatch");
  os.core.FailCall("GetFileAttributesA:dir", 5, 1, 0);  // "LogFiles", first line
  AppendLog(nullptr, "first\n");
  os.core.FailCall("GetFileAttributesA:dir", 5, 1, 1);  // "Glintwatch", second line
  AppendLog(nullptr, "second\n");
  AppendLog(nullptr, "third\n");
  EXPECT_EQ("first\r\nsecond\r\nthird\r\n", os.files.Contents(kSetupLogPath));
}

// ---- the matrix's own judgement ------------------------------------------------

TEST(FaultOracle, LogWritesAreTheSystemDirectoryThenFolderCallsThenTheAppend) {
  const std::vector<std::string> calls = {
      "OpenSCManagerA",      "GetSystemDirectoryA",    "GetFileAttributesA:dir", "GetFileAttributesA:dir",
      "AppendFile",          "GetSystemDirectoryA",    "GetFileAttributesA:dir", "CreateDirectoryA",
      "GetSystemDirectoryA", "GetFileAttributesA:dir", "CreateDirectoryA",       "AppendFile",
      "GetSystemDirectoryA", "CreateFileA:write",      "GetFileAttributesA:dir", "AppendFile"};
  EXPECT_EQ((std::vector<bool>{false, true, true, true, true, true, true, true, true, true, true, true, false, false,
                               false, false}),
            LogWriteCalls(calls));
}

TEST(FaultOracle, ARunPastTheBoundIsStopped) {
  model::ModelPlatform os;
  ArmGuards(os);
  os.system.Sleep(kVirtualBoundMs - 1);
  EXPECT_THROW(os.system.Sleep(1), Runaway);
}

TEST(FaultOracle, LogMayLackOnlyTheOnePieceItsOwnFailureCost) {
  const std::vector<std::pair<std::size_t, std::string>> appends = {{0, "a\n"}, {4, "b"}, {8, "c\n"}};
  struct Case {
    const char* log;
    bool faultInLogWrite;
    bool matches;
  } cases[] = {
      {"a\r\nbc\r\n", false, true}, {"a\r\nc\r\n", false, false}, {"a\r\nc\r\n", true, true},
      {"c\r\n", true, false},         {"a\nbc\n", false, false},       {"a\r\nbc\r\nd", true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.matches, LogMatchesPage(c.log, appends, c.faultInLogWrite)) << c.log;
}

TEST(FaultOracle, VerdictFollowsTheTranscript) {
  struct Case {
    std::string text;
    std::string verdict;
  } cases[] = {
      {"Watching for GlntWchB instance change (8) TIMEOUT\n", kVerdictFailed},
      {"  Load IGNORED. (3 seconds)\nWatching for GlntWchB instance change (8) CHANGED (9)\n", kVerdictFailed},
      {"Manually stopping GlntWchB         STOPPED\nRemoving GlntWchB service entry    FAILED (5)\n", kVerdictSoft},
      {"Receiving version from GlntWchB    TIMEOUT\n", kVerdictFailed},
      {"Receiving version from GlntWchA    ERROR:  Received 2 UNKNOWN bytes from 127.0.0.1:9\n  Response = 5 (ms) "
       "Response unknown (zz).\nTIMEOUT\n",
       kVerdictFailed},
      {"Getting port for GlntWchB          FAILED\n", kVerdictFailed},
      {"Sending load packet to GlntWchB    SENT\nChecking GlntWchK driver status    NOT FOUND\n", kVerdictFailed},
      {"Checking GlntWchK driver status    NOT FOUND\nSending load packet to GlntWchB    SENT\n", kVerdictSuccess},
      {"  ERROR: Unknown packet returned.\n", kVerdictSoft},
      {"Removing test GlntWchB file        FAILED\n  Load FAILED.\n", kVerdictFailed},
      {"Receiving version from GlntWchA    Getting GlntWchB install instance  OK\n", kVerdictFailed},
      {"Receiving version from GlntWchB    ERROR:  Received 2 UNKNOWN bytes from 127.0.0.1:9\n  Response = 5 (ms) "
       "Response unknown (zz).\nManually stopping GlntWchB         STOPPED\n",
       kVerdictFailed},
      {"Waiting for packet from GlntWchA   OK\nReceived 2 bytes from 127.0.0.1:4000\n", kVerdictSuccess},
  };
  for (const Case& c : cases) EXPECT_EQ(c.verdict, ExpectedVerdict(c.text)) << c.text;
}

}  // namespace
}  // namespace gw::testing::faults
