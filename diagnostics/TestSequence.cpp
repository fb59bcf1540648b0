// The end-to-end test of an installed suite, step by step as the transcript
// shows it.
#include "diagnostics/TestSequence.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "common/Messages.h"
#include "common/SetupLog.h"
#include "common/SetupOptions.h"
#include "common/Transcript.h"
#include "common/Version.h"
#include "common/WebAddresses.h"
#include "diagnostics/PumpWait.h"
#include "diagnostics/ServiceLogs.h"
#include "diagnostics/ServicePackets.h"
#include "platform/Platform.h"
#include "support/Firewall.h"
#include "support/Payload.h"
#include "support/ServiceControl.h"
#include "support/Suite.h"
#include "support/SystemChecks.h"
#include "support/SystemPaths.h"

namespace gw {

namespace {

constexpr std::uint32_t kMinimumVersionA = 1028;
constexpr int kRegistryTries = 15;
constexpr int kDriverTries = 40;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class TestRun {
 public:
  explicit TestRun(TestRunHost& host) : host_(host), view_(host.View()), out_(view_) {}
  void Run();

 private:
  bool RunWithTestCopy();
  // --- the steps; false ends the run here ---
  void Prepare();
  void Banner();
  bool CheckServiceA();
  bool CheckVersionA();
  bool ExtractTestServiceB();
  void CheckFirewall();
  bool StopRunningServiceB();
  bool OpenSocket();
  bool ExchangeVersionA();
  void ReadInstanceB();
  void RequestStartOfB();
  void WatchInstanceChange();
  void ExchangeVersionB();
  bool CheckDriverBeforeLoad();
  bool LoadTestDriver();
  bool CheckDriverAfterLoad();
  bool StopTestServiceB();
  bool ForgetServiceB(ServiceHandle& service);
  void RetireServiceBAfterEarlyEnd();
  void RemoveTestCopy();
  void Finish();

  // --- helpers ---
  void Write(const std::string& text) { out_.Text(text); }
  void Step(const std::string& name) { out_.Label(name); }
  void Result(TextStyle style, const std::string& word) { out_.Result(style, word); }
  // The run's fatal end: the dialog goes, the program goes on.
  bool CloseDialog() {
    host_.ForceClose();
    return false;
  }
  bool OpenManager(ServiceHandle& manager);
  std::uint32_t ReadPort(const char* key, const std::string& stepName, const std::string& unreadableBox);
  bool ReadDword(const char* key, const char* name, std::uint32_t& value);
  bool ExtractTestFile(const PackHeader& pack, const unsigned char* data, const std::string& path,
                       const char* fileName);
  bool QueryDriverAndStop(const ServiceHandle& driver, TextStyle oddStateStyle);
  bool DeleteDriverAndCheck(ServiceHandle& manager, ServiceHandle& driver, int pumpWaitBeforeDelete);

  TestRunHost& host_;
  TextView& view_;
  Transcript out_;
  bool testFailed_ = false;
  bool softFailure_ = false;
  bool checkFirewall_ = true;
  std::uint32_t runStartTick_ = 0;
  std::uint32_t portA_ = 0;
  std::uint32_t portB_ = 0;
  std::uint32_t instance_ = 0;
  std::string testServicePath_;
  std::string testDriverPath_;
  SocketHandle socket_;
  ServiceStatus status_;
};

void TestRun::Run() {
  Prepare();
  Banner();
  if (!CheckServiceA() || !CheckVersionA()) return;
  // From here on GlntWchB may run from a file in the user's folder (this
  // run's test copy, or the copy of a run that was cut short): however the
  // run ends, no entry of GlntWchB is left naming such a file.
  if (!RunWithTestCopy()) RetireServiceBAfterEarlyEnd();
}

// Steps 7 to 26; false when the run ended before its normal end.
bool TestRun::RunWithTestCopy() {
  if (!ExtractTestServiceB()) return false;
  CheckFirewall();
  if (!StopRunningServiceB()) return false;
  portA_ = ReadPort(kServiceAKey, "Getting port for GlntWchA",
                    "  **ERROR: Could not read GlntWchA port registry entry.  Please first uninstall and re-install "
                    "using this application.    If you still have problems, please contact Quorvale at ");
  // A socket that cannot be opened, or a first request that cannot be sent,
  // leaves the dialog open with its buttons disabled.
  if (!OpenSocket() || !ExchangeVersionA()) return false;
  ReadInstanceB();
  RequestStartOfB();
  WatchInstanceChange();
  portB_ = ReadPort(kServiceBKey, "Getting port for GlntWchB",
                    "  **ERROR: Could not read GlntWchB port registry entry.  Please first uninstall and re-install "
                    "using this application.    If you still have problems, please contact Quorvale at ");
  ExchangeVersionB();
  if (!CheckDriverBeforeLoad()) return false;
  // The only driver the suite carries is the 32-bit one.
  if (!IsWow64() && (!LoadTestDriver() || !CheckDriverAfterLoad())) return false;
  if (!StopTestServiceB()) return false;
  RemoveTestCopy();
  if (testFailed_) {
    ShowServiceLog(view_, "GlntWchA.log");
    ShowServiceLog(view_, "GlntWchB.log");
  }
  Finish();
  return true;
}

// Step 1.
void TestRun::Prepare() {
  checkFirewall_ = HasFirewallToConfigure();
  out_.Leave(TextStyle::Normal);
}

// Steps 2 to 4.
void TestRun::Banner() {
  Write(Format("Starting Glintwatch Service Tests (v%d.%d) (%s)\n", kVersionMajor, kVersionMinor,
               Os().system.LocalDateTimeText().c_str()));
  Transcript::LogOnly("  Glintwatch DLL Install Files Included");
  Write(Format("%s\n", "Checking OS"));
  Write(Format("  %s %s\n", Os().system.OsDescription().c_str(), IsWow64() ? "64-bit" : "32-bit"));
  Os().ui.Pump();
  runStartTick_ = Os().system.TickCount();
}

bool TestRun::OpenManager(ServiceHandle& manager) {
  manager = OpenServiceManager();
  if (manager) return true;
  ReportSystemError(kManagerErrorText, 0);
  return false;
}

// Step 5. A status that cannot be read counts as not running: the run tries
// to start the service.
bool TestRun::CheckServiceA() {
  ServiceHandle manager;
  if (!OpenManager(manager)) return CloseDialog();
  ServiceHandle service = OpenSuiteService(manager, kServiceA);
  if (!service) {
    const std::uint32_t error = Os().system.LastError();
    manager.Close();
    ReportSystemError("Unable to open a handle to GlntWchA service.", error);
    return CloseDialog();
  }
  Step("Checking GlntWchA service status");
  bool running = false;
  if (!QueryServiceState(service, status_)) {
    const std::uint32_t error = Os().system.LastError();
    Result(TextStyle::Bad, "ERROR\n");
    ReportSystemError("Could not query the GlntWchA service", error);
  } else if (status_.currentState == kServiceRunning) {
    Result(TextStyle::Good, "RUNNING\n");
    running = true;
  } else {
    Result(TextStyle::Good, StateText(status_.currentState));
  }
  if (!running) {
    Step("Starting GlntWchA service");
    if (!StartSuiteService(service)) {
      const std::uint32_t error = Os().system.LastError();
      Result(TextStyle::Bad, "ERROR\n");
      service.Close();
      manager.Close();
      ReportSystemError("Failed to start GlntWchA service", error);
      return CloseDialog();
    }
  }
  service.Close();
  manager.Close();
  PumpWait(40);
  return true;
}

bool TestRun::ReadDword(const char* key, const char* name, std::uint32_t& value) {
  KeyHandle handle;
  if (Os().registry.OpenKey(key, kKeyQueryValue, handle) != 0) return false;
  return Os().registry.QueryDword(handle, name, value) == 0;
}

// Step 6.
bool TestRun::CheckVersionA() {
  Step("Checking GlntWchA Version");
  for (int attempt = 0; attempt < kRegistryTries; ++attempt) {
    std::uint32_t version = 0;
    if (!ReadDword(kServiceAKey, "Version", version)) {
      PumpWait(30);
      continue;
    }
    if (version >= kMinimumVersionA) {
      Result(TextStyle::Good, Format("OK (%ld)\n", static_cast<long>(version)));
      return true;
    }
    Result(TextStyle::Bad, Format("OUTDATED (%ld)\n", static_cast<long>(version)));
    ShowMessage(std::string("  **ERROR: The version of GlntWchA installed on your system is outdated.  Please first "
                            "uninstall and re-install using this application.    If you still have problems, please "
                            "contact Quorvale at ") +
                kSupportFaqAddress + " for further support.");
    return CloseDialog();
  }
  return true;  // no result word: the run goes on
}

// Why a test file could not be written, when the reason is one support can
// act on: an earlier copy still in use, typically by a GlntWchB that an
// interrupted test run left running from it. Empty otherwise.
std::string InUseCause(const std::string& path, std::uint32_t error) {
  if (error != kErrorAccessDenied && error != kErrorSharingViolation) return {};
  if (!Os().files.FileExists(path)) return {};
  std::string text;
  if (!Os().system.SystemErrorText(error, text)) text.clear();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return Format("%s is in use and cannot be replaced (error %lu%s%s)", Quoted(path).c_str(),
                static_cast<unsigned long>(error), text.empty() ? "" : ": ", text.c_str());
}

// Steps 7 and 21: unpack a test file and make sure it is there and readable.
bool TestRun::ExtractTestFile(const PackHeader& pack, const unsigned char* data, const std::string& path,
                              const char* fileName) {
  // A path that could not be built is never written: it would name a file
  // at the root of the current drive.
  const int result = path.empty() ? kUnpackFailed : UnpackPack(pack, data, path.c_str());
  const std::uint32_t unpackError = Os().system.LastError();
  Step("");
  if (result != kUnpackOk) {
    Result(TextStyle::Bad, "ERROR:");
    Write(Format("gwpack failed with error #%ld\n", static_cast<long>(result)));
    const std::string cause = InUseCause(path, unpackError);
    if (!cause.empty()) Write("  " + cause + "\n");
    ShowMessage(std::string("  **ERROR: Unpacking services failed.  ") + (cause.empty() ? "" : cause + "  ") +
                "Please contact " + kSupportFaqAddress + " for assistance.\n");
    return CloseDialog();
  }
  if (!Os().files.FileExists(path)) {
    Result(TextStyle::Bad, "ERROR:");
    Write(Format("%s file not found ", fileName));
    ShowMessage(Format("  **ERROR: %s was unpacked, but could not be found on the file system.  Please contact ",
                       fileName) +
                kSupportFaqAddress + " for assistance.\n");
    return CloseDialog();
  }
  if (!Os().files.OpenForRead(path)) {
    Result(TextStyle::Bad, "ERROR\n");
    ShowMessage("  **ERROR: Could not open " + Quoted(path) + ".");
    return CloseDialog();
  }
  Result(TextStyle::Good, "OK\n");
  Os().ui.Pump();
  return true;
}

// Step 7.
bool TestRun::ExtractTestServiceB() {
  AppDataFilePath("\\GlntWchB.exe", testServicePath_);
  Step("Extracting " + Quoted("GlntWchB.exe") + " to:\n   " + Quoted(testServicePath_) + "\n");
  return ExtractTestFile(PackServiceB, PackServiceB_Data, testServicePath_, "GlntWchB");
}

// Step 8.
void TestRun::CheckFirewall() {
  if (!checkFirewall_) {
    Write("Skipping firewall checks\n");
    return;
  }
  Step("Checking firewall settings");
  ComHandle profile;
  if (WindowsFirewallGetProfile(profile) < 0) {
    Write("\n");  // counted as off
    return;
  }
  bool on = false;
  WindowsFirewallIsOn(profile, on);
  Result(TextStyle::Good, on ? "ON" : "OFF");
  Write("\n");
  if (!on) return;
  for (const char* service : {kServiceA, kServiceB}) {
    std::string path;
    const bool named = SharedSystemFilePath(Format("\\%s.exe", service), path);
    Write(Format("Is %s explicitly allowed?\n", service));
    Step(path);
    bool allowed = false;
    if (named) WindowsFirewallAppIsEnabled(profile, AnsiToWide(path), allowed);
    Result(allowed ? TextStyle::Good : TextStyle::Note, allowed ? "YES\n" : "NO\n");
  }
}

// Step 9.
bool TestRun::StopRunningServiceB() {
  ServiceHandle manager;
  if (!OpenManager(manager)) return CloseDialog();
  Step("Checking if GlntWchB is running");
  ServiceHandle service = OpenSuiteService(manager, kServiceB);
  if (!service) {
    Result(TextStyle::Good, "NOT RUNNING\n");
  } else if (!QueryServiceState(service, status_)) {
    const std::uint32_t error = Os().system.LastError();
    Result(TextStyle::Bad, "ERROR\n");
    ReportSystemError("Could not query the GlntWchB service", error);
  } else if (status_.currentState == kServiceRunning) {
    Result(TextStyle::Good, "RUNNING\n");
    Step("Manually stopping GlntWchB");
    Os().services.ControlStop(service, status_);
    Result(TextStyle::Good, "STOPPED\n");
    PumpWait(10);
  } else {
    Result(TextStyle::Good, "STOPPED\n");
  }
  service.Close();
  manager.Close();
  return true;
}

// Steps 10 and 17. Port 0 or a missing key is retried; a value that cannot be
// read is reported at once.
std::uint32_t TestRun::ReadPort(const char* key, const std::string& stepName, const std::string& unreadableBox) {
  Step(stepName);
  std::uint32_t port = 0;
  for (int attempt = 0; attempt < kRegistryTries; ++attempt) {
    KeyHandle handle;
    if (Os().registry.OpenKey(key, kKeyQueryValue, handle) != 0) {
      PumpWait(30);
      continue;
    }
    std::uint32_t value = 0;
    if (Os().registry.QueryDword(handle, "Port", value) != 0) {
      ShowMessage(unreadableBox + kSupportFaqAddress + " for further support.");
      break;
    }
    if (value > 0) {
      port = value;
      Result(TextStyle::Good, Format("OK (%ld)\n", static_cast<long>(port)));
      break;
    }
    handle.Close();
    PumpWait(30);
  }
  if (port == 0) {
    Result(TextStyle::Bad, "FAILED\n");
    testFailed_ = true;
  }
  return port;
}

// Step 11.
bool TestRun::OpenSocket() {
  Step("Opening socket for packet send");
  socket_ = OpenTestSocket(view_);
  return static_cast<bool>(socket_);
}

// Step 12.
bool TestRun::ExchangeVersionA() {
  Step("Sending version packet to GlntWchA");
  if (!SendRequest(view_, socket_, portA_, VersionRequest())) {
    ReportSystemError("Send on client socket failed", 0);
    return false;
  }
  Step("Receiving version from GlntWchA");
  Reply reply = AwaitReply(view_, socket_, portA_, runStartTick_);
  if (reply.outcome == ReplyOutcome::Valid) HandleVersionReplyA(view_, reply);
  if (reply.outcome != ReplyOutcome::Valid) testFailed_ = true;  // no reply read, no exchange passed
  return true;
}

// Step 13.
void TestRun::ReadInstanceB() {
  Step("Getting GlntWchB install instance");
  if (ReadDword(kServiceBKey, "Instance", instance_)) {
    Result(TextStyle::Good, "OK\n");
  } else {
    instance_ = 0;
    Result(TextStyle::Good, "NOT FOUND\n");
  }
}

// Steps 14 and 15.
void TestRun::RequestStartOfB() {
  Step("Sending start packet to GlntWchA");
  if (!SendRequest(view_, socket_, portA_, StartRequest(testServicePath_))) testFailed_ = true;
  Os().ui.Pump();

  Step("Waiting for packet from GlntWchA");
  const bool failedBefore = testFailed_;
  Reply reply = AwaitReply(view_, socket_, portA_, runStartTick_);
  if (reply.outcome != ReplyOutcome::Valid) testFailed_ = true;  // no reply read, no exchange passed
  if (reply.outcome != ReplyOutcome::Valid) return;
  const StartReplyKind kind = HandleStartReply(view_, reply);
  // An ignored request started nothing: whatever answers as GlntWchB later
  // was not started by this run.
  if (kind == StartReplyKind::NotStarted || kind == StartReplyKind::Ignored3s || kind == StartReplyKind::Ignored10s)
    testFailed_ = true;
  if (kind == StartReplyKind::Unknown) softFailure_ = true;
  if (kind == StartReplyKind::NotStarted || kind == StartReplyKind::Unknown || failedBefore)
    ShowServiceLog(view_, "GlntWchA.log");
}

// Step 16. Without a new instance the GlntWchB that answers next is not one
// this run started (an earlier one, or another program on its old port), so
// its answers prove nothing and the run fails.
void TestRun::WatchInstanceChange() {
  Step(Format("Watching for GlntWchB instance change (%ld) ", static_cast<long>(instance_)));
  Os().ui.Pump();
  bool changed = false;
  for (int attempt = 0; attempt < kRegistryTries && !changed; ++attempt) {
    std::uint32_t now = 0;
    if (ReadDword(kServiceBKey, "Instance", now) && now != instance_) {
      Result(TextStyle::Good, Format("CHANGED (%ld)\n", static_cast<long>(now)));
      changed = true;
    } else {
      PumpWait(30);
    }
  }
  if (!changed) {
    Result(TextStyle::Bad, "TIMEOUT\n");
    testFailed_ = true;
  }
  Os().ui.Pump();
}

// Step 18.
void TestRun::ExchangeVersionB() {
  Step("Sending version packet to GlntWchB");
  if (!SendRequest(view_, socket_, portB_, VersionRequest())) testFailed_ = true;
  const std::uint32_t baseTick = Os().system.TickCount();
  Step("Receiving version from GlntWchB");
  Reply reply = AwaitReply(view_, socket_, portB_, baseTick);
  if (reply.outcome == ReplyOutcome::Valid) HandleVersionReplyB(view_, reply);
  if (reply.outcome != ReplyOutcome::Valid) testFailed_ = true;  // no reply read, no exchange passed
}

// The end of steps 19 and 22: delete the driver entry and check it is gone.
bool TestRun::DeleteDriverAndCheck(ServiceHandle& manager, ServiceHandle& driver, int pumpWaitBeforeDelete) {
  if (pumpWaitBeforeDelete > 0) PumpWait(pumpWaitBeforeDelete);
  Step("Deleting GlntWchK");
  Os().ui.Pump();
  if (Os().services.DeleteService(driver)) {
    Result(TextStyle::Good, "OK\n");
  } else {
    const std::uint32_t error = Os().system.LastError();
    Result(TextStyle::Bad, "ERROR\n");
    ReportSystemError("Could not delete the GlntWchK service.", error);
  }
  driver.Close();
  if (pumpWaitBeforeDelete == 0) Os().ui.Pump();
  PumpWait(40);
  Step("Checking GlntWchK driver status");
  manager.Close();
  if (!OpenManager(manager)) return CloseDialog();
  ServiceHandle again = OpenSuiteService(manager, kDriverK);
  if (!again) {
    Result(TextStyle::Good, "DELETED\n");
  } else if (QueryServiceState(again, status_)) {
    Result(TextStyle::Bad, Format("STILL FOUND (driver status %ld)\n", static_cast<long>(status_.currentState)));
  } else {
    Result(TextStyle::Bad, "STILL FOUND (no status)\n");
  }
  return true;
}

// Steps 19 and 22: the driver's state, stopping it when it runs. A state
// other than stopped is a failure before the load test and only a note after
// it. False when the state cannot be read.
bool TestRun::QueryDriverAndStop(const ServiceHandle& driver, TextStyle oddStateStyle) {
  if (!QueryServiceState(driver, status_)) {
    const std::uint32_t error = Os().system.LastError();
    Result(TextStyle::Bad, "ERROR\n");
    ReportSystemError("Could not query the GlntWchK driver", error);
    return false;
  }
  if (status_.currentState != kServiceRunning) {
    Result(status_.currentState == kServiceStopped ? TextStyle::Good : oddStateStyle, StateText(status_.currentState));
    return true;
  }
  Result(TextStyle::Good, "RUNNING\n");
  Step("Stopping GlntWchK");
  StopServiceAndWait(driver, status_);
  if (status_.currentState == kServiceStopped) {
    Result(TextStyle::Good, "STOPPED\n");
  } else if (status_.currentState == kServiceRunning) {
    Result(oddStateStyle, "STILL RUNNING\n");
  } else {
    Result(oddStateStyle, StateText(status_.currentState));
  }
  return true;
}

// Step 19 (and 20: the manager is closed when this returns).
bool TestRun::CheckDriverBeforeLoad() {
  Step("Checking GlntWchK driver status");
  ServiceHandle manager;
  if (!OpenManager(manager)) return CloseDialog();
  ServiceHandle driver = OpenSuiteService(manager, kDriverK);
  if (!driver) {
    Result(TextStyle::Good, "NOT FOUND\n");
    return true;
  }
  if (!QueryDriverAndStop(driver, TextStyle::Bad)) return true;
  PollUntilStopped(driver, status_);
  Os().system.Sleep(kPauseBeforeDeleteMs);
  return DeleteDriverAndCheck(manager, driver, 0);
}

// Step 21.
bool TestRun::LoadTestDriver() {
  AppDataFilePath("\\GlntWchK.sys", testDriverPath_);
  Write("Extracting new GlntWchK to:\n   " + Quoted(testDriverPath_) + "\n");
  if (!ExtractTestFile(PackDriverK, PackDriverK_Data, testDriverPath_, "GlntWchK")) return false;
  Step("Sending load packet to GlntWchB");
  if (!SendRequest(view_, socket_, portB_, LoadRequest(testDriverPath_))) testFailed_ = true;
  Os().ui.Pump();
  PumpWait(40);
  return true;
}

// Step 22. The driver entry may take a while to appear after the request.
bool TestRun::CheckDriverAfterLoad() {
  Step("Checking GlntWchK driver status");
  ServiceHandle manager;
  if (!OpenManager(manager)) return CloseDialog();
  ServiceHandle driver;
  for (int attempt = 0; attempt < kDriverTries && !driver; ++attempt) {
    driver = OpenSuiteService(manager, kDriverK);
    PumpWait(10);
  }
  if (!driver) {
    Result(TextStyle::Bad, "NOT FOUND\n");
    testFailed_ = true;
    return true;
  }
  if (!QueryDriverAndStop(driver, TextStyle::Note)) return true;
  return DeleteDriverAndCheck(manager, driver, 40);
}

// Step 23. The stop request is followed by the polls at once.
bool TestRun::StopTestServiceB() {
  socket_.Close();
  PumpWait(10);
  Step("Manually stopping GlntWchB");
  ServiceHandle manager;
  if (!OpenManager(manager)) return CloseDialog();
  ServiceHandle service = OpenSuiteService(manager, kServiceB);
  if (!service) {
    Result(TextStyle::Bad, "FAILED - no handle\n");
  } else {
    Os().services.ControlStop(service, status_);
    PollUntilStopped(service, status_);
    const bool forgotten = ForgetServiceB(service);
    const std::uint32_t error = Os().system.LastError();
    service.Close();
    Result(TextStyle::Good, "STOPPED\n");
    if (!forgotten) {
      Step("Removing GlntWchB service entry");
      Result(TextStyle::Bad, Format("FAILED (%lu)\n", static_cast<unsigned long>(error)));
      softFailure_ = true;
    }
  }
  manager.Close();
  PumpWait(10);
  return true;
}

// The entry of GlntWchB now names the test copy in the user's folder (or,
// after an ignored start, whatever the last request named). The copy is
// deleted next, and anyone who can write that folder could put a program of
// their own in its place, which would run as LocalSystem when the service is
// next started by name. GlntWchA registers GlntWchB anew from the file of its
// next start request, so the entry can go.
bool TestRun::ForgetServiceB(ServiceHandle& service) {
  if (Os().services.DeleteService(service)) return true;
  return Os().system.LastError() == kErrorServiceMarkedForDelete;
}

// A run that ended before its normal stop of GlntWchB: the same, without a
// word in the transcript.
void TestRun::RetireServiceBAfterEarlyEnd() {
  ServiceHandle manager = OpenServiceManager();
  if (!manager) return;
  ServiceHandle service = OpenSuiteService(manager, kServiceB);
  if (!service) return;
  Os().services.ControlStop(service, status_);
  PollUntilStopped(service, status_);
  ForgetServiceB(service);
}

// Step 24.
void TestRun::RemoveTestCopy() {
  Step("Removing test GlntWchB file ");
  if (!Os().files.FileExists(testServicePath_)) return;
  if (Os().files.RemoveFile(testServicePath_)) {
    Result(TextStyle::Good, "OK\n");
  } else {
    Result(TextStyle::Bad, "FAILED\n");
    softFailure_ = true;
  }
}

// Step 26.
void TestRun::Finish() {
  Write("\n----------------------------------\n");
  Write("  Tests finished.\n");
  if (!Options().noPrompts) {
    const std::string ticket = Quoted(kTroubleTicketAddress) + ".";
    if (testFailed_) {
      ShowMessageAlways(
          "  WARNING:  One or more tests failed.  Please copy the output from the test and open a trouble ticket "
          "at:\n  " +
          ticket);
    } else if (softFailure_) {
      ShowMessageAlways(
          "  WARNING:  Some of tests failed, however you may still be able to play without issue.  If you do have "
          "problems playing on a Glintwatch enabled server, please copy the output from the test and open a trouble "
          "ticket at:\n  " +
          ticket);
    } else {
      ShowMessageAlways("  Tests completed successfully without error.");
    }
  }
  host_.EnableCopy();
  host_.EnableOk();
}

}  // namespace

void RunServiceTests(TestRunHost& host) { TestRun(host).Run(); }

}  // namespace gw
