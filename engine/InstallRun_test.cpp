/*
 * Drives RunInstallOrUninstall through the RunTest fixture against a modelled Windows (os:
 * services, files, registry, firewall, message boxes and injected call failures) and checks what
 * each run leaves: page text and coloured runs, boxes, the host's button events, the log file and
 * system state. Run() gives -1 when the run returned to its page and otherwise the process's exit
 * code. Failures are set up with os.core.FailCall before Run. Two tables feed parameterised
 * suites, one row per install failure and one per stop with Back enabled; single tests cover
 * 64-bit paths, an earlier suite, the firewall, client files and overlong paths.
 */
#include <functional>
#include <string>
#include <vector>

#include "common/SetupLog.h"
#include "tests/support/InstallTranscript.h"
#include "tests/support/RunFixture.h"

namespace gw::testing {
namespace {

// Adds nothing to RunTest; it gives the single-case tests a suite name apart from the
// parameterised suites below.
class InstallRunTest : public RunTest {};

TEST_F(InstallRunTest, FirstInstallOnCleanSystem) {
  // -1: the run came back to its page instead of ending the process, the normal end on a clean
  // system.
  EXPECT_EQ(-1, Run());

  EXPECT_EQ(kStart + kNoneFound + kExtracted + kCreated + kStarted + kFirewall + kFinished, host.view.Text());
  const StyledRun ok = Good("OK\n");
  // The state read before the start is written in the Good style like an OK, so a freshly created
  // service adds a Good "STOPPED" among the OKs.
  EXPECT_EQ(std::vector<StyledRun>({ok, ok, ok, ok, ok, ok, ok, Good("STOPPED\n"), ok, ok, ok}),
            host.view.ColouredRuns());
  // Every result returns the page to the normal style; the stop rows below record the style a stop
  // leaves instead.
  EXPECT_EQ(TextStyle::Normal, host.view.CurrentStyle());
  // The log file holds the page's text in the form AsLog gives it, with nothing extra on a run
  // without errors.
  EXPECT_EQ(AsLog(host.view.Text()), LogFile());
  // The run starts on a cleared page and ends with Next and Back enabled.
  EXPECT_EQ(1, host.view.clears);
  EXPECT_EQ((std::vector<std::string>{"next:on", "back:on"}), host.events);
  // finished is true only for a normal end; the failure and stop rows expect it false whenever the
  // run ended early.
  EXPECT_TRUE(finished);
  EXPECT_TRUE(os.ui.boxes.empty());

  const model::ModelService* serviceA = os.services.Find("GlntWchA");
  ASSERT_NE(nullptr, serviceA);
  EXPECT_EQ(kServiceRunning, serviceA->state);
  EXPECT_EQ(kServiceAutoStart, serviceA->startType);
  // GlntWchB gets a file and a firewall rule but no service entry of its own.
  EXPECT_EQ(nullptr, os.services.Find("GlntWchB"));
  EXPECT_TRUE(os.files.HasFile(kServiceAPath));
  EXPECT_TRUE(os.files.HasFile(kServiceBPath));
  // A's rule comes first because B is only unpacked and added once A's rule step returned a
  // firewall profile.
  ASSERT_EQ(2u, os.firewall.applications.size());
  EXPECT_EQ(L"GlntWchA", os.firewall.applications[0].name);
  EXPECT_EQ(L"GlntWchB", os.firewall.applications[1].name);
  // With dllPath empty the uninstaller's folder is the system directory, so gwsvc.exe lands in
  // system32 and the uninstall key is written.
  EXPECT_TRUE(os.registry.HasKey(kUninstallKeyPath));
  EXPECT_TRUE(os.files.HasFile("C:\\windows\\system32\\gwsvc.exe"));
  // Every handle of the run is closed at its end.
  EXPECT_EQ(0, os.services.openHandles);
  EXPECT_EQ(0, os.registry.openKeys);
}

// On 64-bit Windows this 32-bit program's "system32" is SysWOW64 for it
// alone; the service control manager and the firewall are 64-bit programs
// and would look for the files in the real system32. GlntWchA is registered,
// and both services let through, by the folder their files really are in.
TEST_F(InstallRunTest, On64BitWindowsTheServiceAndTheFirewallNameSysWOW64) {
  os.system.wow64 = true;
  const std::string sysWow64 = "C:\\windows\\SysWOW64";
  os.files.AddDir(sysWow64);
  // The signature is keyed by the SysWOW64 path, so verification passes only if it looks at the
  // folder the file really lands in.
  os.trust.signatures[L"C:\\windows\\SysWOW64\\GlntWchA.exe"] = {};
  EXPECT_EQ(-1, Run());

  std::string expected = kStart + kNoneFound + kExtracted + kCreated + kStarted + kFirewall + kFinished;
  // Only the "Installed at" line differs: the eight characters of "system32" become the eight of
  // "SysWOW64", so the padded label keeps its width.
  const std::string::size_type at = expected.find("system32\\GlntWchA.exe");
  ASSERT_NE(std::string::npos, at);
  expected.replace(at, 8, "SysWOW64");
  EXPECT_EQ(expected, host.view.Text());
  const model::ModelService* serviceA = os.services.Find("GlntWchA");
  ASSERT_NE(nullptr, serviceA);
  // The service control manager is given the SysWOW64 path, not the system32 the 32-bit program
  // itself sees.
  EXPECT_EQ(sysWow64 + "\\GlntWchA.exe", serviceA->binaryPath);
  EXPECT_EQ(kServiceRunning, serviceA->state);
  std::vector<std::wstring> allowed;
  for (const auto& app : os.firewall.applications) allowed.push_back(app.imagePath);
  EXPECT_EQ((std::vector<std::wstring>{L"C:\\windows\\SysWOW64\\GlntWchA.exe",
                                       L"C:\\windows\\SysWOW64\\GlntWchB.exe"}),
            allowed);
  EXPECT_TRUE(os.files.HasFile(sysWow64 + "\\GlntWchA.exe"));
  EXPECT_TRUE(os.files.HasFile(sysWow64 + "\\GlntWchB.exe"));
}

TEST_F(InstallRunTest, PausesFourHundredMillisecondsAfterTheSearch) {
  Run();
  // The gap matches SleepAndPump(40, 10) at the end of RemoveEarlierSuite; 40 × 10 = 400.
  EXPECT_EQ(400u, host.view.TimeOf(Pad("Extracting GlntWchA service")) - host.view.TimeOf("None Found - "));
}

TEST_F(InstallRunTest, InstallOverSuiteWhoseServicesStop) {
  // InstallSuite gives the model an earlier suite: GlntWchK, GlntWchB and GlntWchA registered,
  // with "old A" and "old B" as their files.
  InstallSuite();
  EXPECT_EQ(-1, Run());

  // Driver and GlntWchB go silently.
  EXPECT_EQ(kStart + Pad("Searching for GlntWchA") + "Found - OK\n" + kExtracted + kCreated + kStarted + kFirewall +
                kFinished,
            host.view.Text());
  EXPECT_EQ(Good("OK\n"), host.view.ColouredRuns().at(3));
  EXPECT_EQ(nullptr, os.services.Find("GlntWchB"));
  EXPECT_EQ(nullptr, os.services.Find("GlntWchK"));
  ASSERT_NE(nullptr, os.services.Find("GlntWchA"));
  EXPECT_EQ(kServiceRunning, os.services.Find("GlntWchA")->state);
  // The old files are replaced, so their contents differ from what InstallSuite wrote.
  EXPECT_NE("old A", os.files.Contents(kServiceAPath));
  EXPECT_NE("old B", os.files.Contents(kServiceBPath));
  // Every earlier service stopped in time, so TerminateServiceProcess was never needed.
  EXPECT_TRUE(os.core.killed.empty());
  // The driver goes first, then the service that loads it, then the one that starts that.
  EXPECT_EQ((std::vector<std::string>{"GlntWchK", "GlntWchB", "GlntWchA"}), os.services.deletions);
  // Three stops found at the first 10 ms poll, each followed by the 500 ms
  // pause before its deletion; then the 400 ms pause.
  EXPECT_EQ(3u * (10 + 500), host.view.TimeOf("Found - ") - host.view.TimeOf(Pad("Searching for GlntWchA")));
  EXPECT_EQ(400u, host.view.TimeOf(Pad("Extracting GlntWchA service")) - host.view.TimeOf("Found - "));
}

TEST_F(InstallRunTest, EarlierServiceAThatSurvivesEndsWithPriorServiceBox) {
  InstallSuite();
  // GlntWchA does not stop: its process is killed, its entry stays marked for deletion, and the
  // "Found" line ends in ERROR without a line end, so the next label runs on after it.
  MakeUnstoppable(os, "GlntWchA");
  // 5 is the exit code of EndRun(kExitServiceNotCreated) in RegisterServiceA, the same as the
  // CreationRefused row.
  EXPECT_EQ(5, Run());

  // The earlier entry, still marked for deletion, cannot be started again either.
  EXPECT_EQ(kStart + Pad("Searching for GlntWchA") + "Found - ERROR (Could not stop GlntWchA)" + kExtracted +
                Pad("Installing Glintwatch service") + "ERROR\n" +
                "\nERROR - Glintwatch service not restored: GlntWchA cannot be started (error 1072: The specified "
                "service has been marked for deletion.)\n",
            host.view.Text());
  const StyledRun ok = Good("OK\n");
  EXPECT_EQ(std::vector<StyledRun>({ok, ok, ok, Bad("ERROR (Could not stop GlntWchA)"), ok, ok, Bad("ERROR\n")}),
            host.view.ColouredRuns());
  // Error 1072 from creation takes this fixed box instead of the system-error report every other
  // creation failure gets.
  EXPECT_EQ(std::vector<std::string>{"  **ERROR:  Prior Glintwatch service failed to unload"}, os.ui.BoxTexts());
  // A run that ends the process closes its page last.
  EXPECT_EQ("force-close", host.events.back());
  EXPECT_EQ(std::vector<std::string>{"GlntWchA.exe"}, os.core.killed);
  EXPECT_EQ(AsLog(host.view.Text()), LogFile());
}

TEST_F(InstallRunTest, NoErrorsGwaLeavesTheFailedCreationOpenAndGoesOn) {
  // noErrorsA keeps a failed creation from ending the run; no service is opened then, so
  // StartServiceA returns right after its status label.
  options.noErrorsA = true;
  os.core.FailCall("CreateServiceA", kErrorAccessDenied);
  EXPECT_EQ(-1, Run());

  // Without a service there is no status to read: only the label remains.
  EXPECT_EQ(kStart + kNoneFound + kExtracted + Pad("Installing Glintwatch service") + "serviceInstallFile does exist\n" +
                Pad("Checking Glintwatch service status") + kFirewall + kFinished,
            host.view.Text());
  EXPECT_TRUE(os.ui.boxes.empty());
  EXPECT_TRUE(finished);
  // Even on this path every service handle is closed by the end.
  EXPECT_EQ(0, os.services.openHandles);
}

TEST_F(InstallRunTest, NonAdministratorIsRefusedAtTheServiceManager) {
  // All three rights checks fail and each shows its box; the run goes on after the first two and
  // ends, with 3, only when the manager cannot be opened.
  os.system.administrator = false;
  os.system.heldPrivileges.clear();
  os.services.managerAvailable = false;
  EXPECT_EQ(3, Run());

  EXPECT_EQ(Pad("Checking user is Administrator") + "ERROR\n" + Pad("Checking Administrator privileges") + "ERROR\n" +
                Pad("Opening Service Control Manager") + "ERROR\n",
            host.view.Text());
  EXPECT_EQ(std::vector<StyledRun>({Bad("ERROR\n"), Bad("ERROR\n"), Bad("ERROR\n")}), host.view.ColouredRuns());
  EXPECT_EQ((std::vector<std::string>{
                "  **ERROR:  Since this program needs to install a system service, it must be run as Administrator.  "
                "If you need assistance with this, please visit our FAQ page at:  "
                "https://support.quorvale.example/glintwatch/faq",
                "  **ERROR:  The administrator privilege check failed. (Could not enable SeDebugPrivilege)  If you "
                "need assistance with this, please visit our FAQ page at:  "
                "https://support.quorvale.example/glintwatch/faq",
                "  **ERROR:  Cannot open a handle to the service control manager.  Please make sure you are the "
                "administrator for this computer."}),
            os.ui.BoxTexts());
  EXPECT_EQ("force-close", host.events.back());
  // The un-installer is recorded before any service is touched.
  EXPECT_TRUE(os.registry.HasKey(kUninstallKeyPath));
}

TEST_F(InstallRunTest, Windows2000SkipsTheFirewall) {
  // With this description firewallWanted is false, so the firewall step writes its skip line and
  // adds no rule.
  os.system.osDescription = "Windows 2000 (build 2195), Service Pack 4";
  EXPECT_EQ(-1, Run());
  EXPECT_EQ(kStart + kNoneFound + kExtracted + kCreated + kStarted + "Skipping firewall setup\n" + kFinished,
            host.view.Text());
  EXPECT_TRUE(os.firewall.applications.empty());
  // GlntWchB.exe is only written by the firewall step.
  EXPECT_FALSE(os.files.HasFile(kServiceBPath));
}

TEST_F(InstallRunTest, FirewallProfileFailureEndsTheStepWithTheLineOpen) {
  // A failed profile fetch makes AddFirewallRuleForA return an empty handle after its label: that
  // line stays open, B is neither unpacked nor added, and the finish text follows on the same
  // line.
  os.core.FailCall("get_CurrentProfile", static_cast<std::uint32_t>(kEFail));
  EXPECT_EQ(-1, Run());
  EXPECT_EQ(kStart + kNoneFound + kExtracted + kCreated + kStarted + Pad("Adding firewall rule for GlntWchA") + kFinished,
            host.view.Text());
  EXPECT_TRUE(os.firewall.applications.empty());
  EXPECT_FALSE(os.files.HasFile(kServiceBPath));
  EXPECT_TRUE(finished);
}

TEST_F(InstallRunTest, ServiceBMissingAfterUnpacking) {
  // A dry run counts the file tests; the last one is GlntWchB's, made to
  // find nothing in the real run.
  int fileTests = 0;
  {
    // A separate model set up like the fixture's, so the count comes from an untouched successful
    // run.
    model::ModelPlatform probe;
    probe.files.AddFile(probe.system.executablePath, "setup program bytes");
    probe.trust.signatures[L"C:\\windows\\system32\\GlntWchA.exe"] = {};
    FakeRunHost probeHost(probe.core);
    RunInstallOrUninstall(probeHost);
    ASSERT_EQ(kStart + kNoneFound + kExtracted + kCreated + kStarted + kFirewall + kFinished, probeHost.view.Text());
    // Every file test in a successful run; the last is the FileExists check after GlntWchB is
    // unpacked.
    fileTests = probe.core.CountCalls("GetFileAttributesA");
  }
  // As the ServiceNotOpened row's comment shows, the fourth argument lets that many calls pass
  // first, so only the last file test fails.
  os.core.FailCall("GetFileAttributesA", kErrorFileNotFound, 1, fileTests - 1);
  EXPECT_EQ(-1, Run());

  EXPECT_EQ(kStart + kNoneFound + kExtracted + kCreated + kStarted + Pad("Adding firewall rule for GlntWchA") + "OK\n" +
                Pad("Adding firewall rule for GlntWchB") + "ERROR:GlntWchB file not found " + kFinished,
            host.view.Text());
  // Only "ERROR:" is coloured; the rest of that line is plain text.
  EXPECT_EQ(Bad("ERROR:"), host.view.ColouredRuns().back());
  EXPECT_EQ(std::vector<std::string>{"  **ERROR: GlntWchB was unpacked, but could not be found on the file system.  "
                                     "Please contact https://www.quorvale.example/contact for assistance.\n"},
            os.ui.BoxTexts());
  // A's rule was added before B's check failed, so it stays.
  EXPECT_EQ(1u, os.firewall.applications.size());
}

// ---- one row per failure of the install ----------------------------------

struct FailureCase {
  const char* name;
  // Called on the fixture's model and options before Run, to inject the row's failure.
  std::function<void(model::ModelPlatform&, SetupOptions&)> setup;
  // The whole page expected at the end, built from the shared step pieces.
  std::string text;
  int exitCode;  // -1: the run returned
  // Box texts in the order shown; empty when none is shown, as with no-display.
  std::vector<std::string> boxes;
  bool finished;
  // The last coloured result, which tells how the final step ended.
  StyledRun lastColoured;
};

class InstallFailureTest : public RunTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InstallFailureTest, WritesShowsAndEndsAsTheRowSays) {
  const FailureCase& c = GetParam();
  c.setup(os, options);
  EXPECT_EQ(c.exitCode, Run());
  EXPECT_EQ(c.text, host.view.Text());
  EXPECT_EQ(c.boxes, os.ui.BoxTexts());
  EXPECT_EQ(c.finished, finished);
  EXPECT_EQ(c.lastColoured, host.view.ColouredRuns().back());
  // The log holds the page's text and, on a line of its own, the cause of a
  // system error reported on the way (in a box as well, unless no-display).
  const std::string page = AsLog(host.view.Text());
  const std::string log = LogFile();
  std::vector<std::string> reports;
  // WithoutReportedErrors takes the cause lines out of the log and collects them in reports; what
  // is left must equal the page, and a row reports at most one cause.
  EXPECT_EQ(page, WithoutReportedErrors(log, page, &reports));
  EXPECT_LE(reports.size(), 1u);
  for (const std::string& report : reports) {
    if (options.noDisplay) continue;
    // A cause line starts with the 8 characters "ERROR - " and runs to ": "; "ERROR - Failed to
    // start Glintwatch service: Access is denied." gives "Failed to start Glintwatch service".
    const std::string what = report.substr(8, report.find(": ") - 8);
    bool boxed = false;
    // The cause must appear in one of the row's boxes after the box prefix; no-display rows show
    // no box, so they skip this.
    for (const std::string& box : c.boxes) boxed = boxed || Contains(box, "  **ERROR:  " + what);
    EXPECT_TRUE(boxed) << report;
  }
  // A positive exit code means the process ended, which closes the page last.
  if (c.exitCode > 0) {
    EXPECT_EQ("force-close", host.events.back());
  }
}

const StyledRun kOk = Good("OK\n");
const StyledRun kError = Bad("ERROR\n");

INSTANTIATE_TEST_SUITE_P(
    Rows, InstallFailureTest,
    ::testing::Values(
        FailureCase{"ManagerRefused",
                    [](model::ModelPlatform& os, SetupOptions&) { os.core.FailCall("OpenSCManagerA", 5); },
                    Pad("Checking user is Administrator") + "OK\n" + Pad("Checking Administrator privileges") + "OK\n" +
                        Pad("Opening Service Control Manager") + "ERROR\n",
                    3,
                    {"  **ERROR:  Cannot open a handle to the service control manager.  Please make sure you are the "
                     "administrator for this computer."},
                    false, kError},
        FailureCase{"ManagerNotReopenedAfterRemovingServiceA",
                    [](model::ModelPlatform& os, SetupOptions&) {
                      // An earlier GlntWchA the run removes; the first manager open passes and the
                      // second, the reopen after the removal, fails, so the restore puts the
                      // earlier file back before the exit with 3.
                      os.services.Add("GlntWchA", kServiceRunning);
                      os.files.AddFile(kServiceAPath, "old A");
                      os.core.FailCall("OpenSCManagerA", 5, 1, 1);
                    },
                    kStart + Pad("Searching for GlntWchA") + "Found - OK\n" +
                        "\nGlintwatch service restored: GlntWchA runs from the earlier GlntWchA.exe\n",
                    3, {kManagerReopenBox}, false, kOk},
        FailureCase{"ManagerNotReopenedAfterCreation",
                    [](model::ModelPlatform& os, SetupOptions&) { os.core.FailCall("OpenSCManagerA", 5, 1, 1); },
                    kStart + kNoneFound + kExtracted + kCreated, 3, {kManagerReopenBox}, false, kOk},
        FailureCase{"CreationRefused",
                    [](model::ModelPlatform& os, SetupOptions&) { os.core.FailCall("CreateServiceA", 5); },
                    kStart + kNoneFound + kExtracted + Pad("Installing Glintwatch service") + "ERROR\n", 5,
                    {"  **ERROR:  Failed to create Glintwatch service: Access is denied.\r\n"}, false, kError},
        FailureCase{"CreationRefusedWithoutDisplay",
                    [](model::ModelPlatform& os, SetupOptions& options) {
                      // Neither display nor prompts: the failure still ends the run with 5, but no
                      // box is shown.
                      options.noDisplay = options.noPrompts = true;
                      os.core.FailCall("CreateServiceA", 5);
                    },
                    kStart + kNoneFound + kExtracted + Pad("Installing Glintwatch service") + "ERROR\n", 5, {}, false,
                    kError},
        FailureCase{"OldServiceStillMarkedForDeletion",
                    [](model::ModelPlatform& os, SetupOptions&) { os.core.FailCall("CreateServiceA", 1072); },
                    kStart + kNoneFound + kExtracted + Pad("Installing Glintwatch service") + "ERROR\n", 5,
                    {"  **ERROR:  Prior Glintwatch service failed to unload"}, false, kError},
        FailureCase{"ServiceNotOpenedAfterCreation",
                    // The three searches find nothing; the fourth open fails.
                    [](model::ModelPlatform& os, SetupOptions&) { os.core.FailCall("OpenServiceA", 5, 1, 3); },
                    kStart + kNoneFound + kExtracted + kCreated, 4,
                    {"  **ERROR:  Unable to open a handle to Glintwatch service.: Access is denied.\r\n"}, false, kOk},
        FailureCase{"ServiceNotOpenedAfterCreationWithNoErrorsGwa",
                    [](model::ModelPlatform& os, SetupOptions& options) {
                      // With noErrorsA the failed open neither reports nor ends the run: the
                      // status step stops at its label and the run finishes normally.
                      options.noErrorsA = true;
                      os.core.FailCall("OpenServiceA", 5, 1, 3);
                    },
                    kStart + kNoneFound + kExtracted + kCreated + "serviceInstallFile does exist\n" +
                        Pad("Checking Glintwatch service status") + kFirewall + kFinished,
                    -1, {}, true, kOk},
        FailureCase{"StatusUnreadable",
                    [](model::ModelPlatform& os, SetupOptions&) { os.core.FailCall("QueryServiceStatus", 5); },
                    kStart + kNoneFound + kExtracted + kCreated + "serviceInstallFile does exist\n" +
                        Pad("Checking Glintwatch service status") + "ERROR\nUNKNOWN STATUS (0)\n" +
                        Pad("Starting Glintwatch service") + "OK\n" + kFirewall + kFinished,
                    -1, {"  **ERROR:  Could not query the Glintwatch service: Access is denied.\r\n"}, true, kOk},
        FailureCase{"RuleForServiceARefused",
                    [](model::ModelPlatform& os, SetupOptions&) { os.core.FailCall("Add", static_cast<std::uint32_t>(kEFail)); },
                    kStart + kNoneFound + kExtracted + kCreated + kStarted + Pad("Adding firewall rule for GlntWchA") +
                        "ERROR\n" + Pad("Adding firewall rule for GlntWchB") + "OK\n" + kFinished,
                    -1, {"Add failed: 0x80004005\n"}, true, kOk},  // the firewall layer's own box
        FailureCase{"RuleForServiceBRefused",
                    [](model::ModelPlatform& os, SetupOptions&) { os.core.FailCall("Add", static_cast<std::uint32_t>(kEFail), 1, 1); },
                    kStart + kNoneFound + kExtracted + kCreated + kStarted + Pad("Adding firewall rule for GlntWchA") +
                        "OK\n" + Pad("Adding firewall rule for GlntWchB") + "ERROR\n" + kFinished,
                    -1, {"Add failed: 0x80004005\n"}, true, kError},
        FailureCase{"ServiceBNotUnpacked",
                    [](model::ModelPlatform& os, SetupOptions&) { os.files.lockedPaths.insert(kServiceBPath); },
                    kStart + kNoneFound + kExtracted + kCreated + kStarted + Pad("Adding firewall rule for GlntWchA") +
                        "OK\n" + Pad("Adding firewall rule for GlntWchB") + "ERROR:gwpack failed with error #7\n" +
                        kFinished,
                    -1,
                    {"  **ERROR: Unpacking services failed.  Please contact https://www.quorvale.example/contact for "
                     "assistance.\n"},
                    true, Bad("ERROR:")}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// ---- runs that stop with Back enabled ------------------------------------

struct StopCase {
  const char* name;
  std::function<void(model::ModelPlatform&)> setup;
  std::string text;
  std::string box;
  TextStyle styleLeft;  // the run stops without returning to the normal style
  std::string cause;    // the log's line of the system error behind the stop
};

// AuthenticityFails stops at the check made before the manager is opened, so its page holds
// kRights and no search line.
const StopCase kStops[] = {
    {"ServiceANotUnpacked", [](model::ModelPlatform& os) { os.files.lockedPaths.insert(kServiceAPath); },
     kStart + kNoneFound + Pad("Extracting GlntWchA service"), "  ERROR:  Unpacking the Glintwatch service failed.",
     TextStyle::Good,
     "ERROR - Failed to put the new GlntWchA in place: The process cannot access the file because it is being used "
     "by another process. (error 32, \"C:\\windows\\system32\\GlntWchA.exe\")\n"},
    // Checked before anything is changed: no manager, no search yet.
    {"AuthenticityFails", [](model::ModelPlatform& os) { os.trust.signatures.clear(); },
     kRights + Pad("Extracting GlntWchA service") + "OK\n" + Pad("Verifying service authenticity") + "ERROR\n",
     "  **ERROR: The extract file failed an authenticity check.", TextStyle::Bad, ""},
    {"ServiceDoesNotStart", [](model::ModelPlatform& os) { os.core.FailCall("StartServiceA", 5); },
     kStart + kNoneFound + kExtracted + kCreated + "serviceInstallFile does exist\n" +
         Pad("Checking Glintwatch service status") + "STOPPED\n" + Pad("Starting Glintwatch service") + "ERROR\n",
     "  **ERROR:  Failed to start Glintwatch service: Access is denied.\r\n", TextStyle::Normal,
     "ERROR - Failed to start Glintwatch service: Access is denied. (error 5)\n"},
};

class InstallStopTest : public RunTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(InstallStopTest, InteractiveRunStopsWithBackEnabled) {
  const StopCase& c = GetParam();
  c.setup(os);
  // Interactively a stop returns to its page instead of ending the process.
  EXPECT_EQ(-1, Run());
  EXPECT_EQ(c.text, host.view.Text());
  EXPECT_EQ(std::vector<std::string>{c.box}, os.ui.BoxTexts());
  EXPECT_EQ(c.styleLeft, host.view.CurrentStyle());
  // Only Back is enabled: Next stays off, so the user can go back but not on.
  EXPECT_EQ(std::vector<std::string>{"back:on"}, host.events);
  EXPECT_FALSE(finished);
}

TEST_P(InstallStopTest, UnattendedRunEndsWithExitCodeSeven) {
  // Each row runs once showing boxes and once without; noPrompts is set in both, which makes each
  // run unattended.
  for (bool noDisplay : {false, true}) {
    SCOPED_TRACE(noDisplay ? "no-display" : "no-prompts");
    model::ModelPlatform fresh;
    fresh.files.AddFile(fresh.system.executablePath, "setup program bytes");
    fresh.trust.signatures[L"C:\\windows\\system32\\GlntWchA.exe"] = {};
    GetParam().setup(fresh);
    options.noPrompts = true;
    options.noDisplay = noDisplay;
    FakeRunHost freshHost(fresh.core);
    // For the scope's life the exit code is passed to LogRunEnd, so the log ends with the closing
    // line checked below.
    const ProcessEndNoteScope closingLine([](int code) { LogRunEnd(code); });
    // The unattended branch of StopInstall ends the process with kExitStoppedUnattended, expected
    // here as 7.
    EXPECT_EQ(7, ExitCodeOf([&] { RunInstallOrUninstall(freshHost); }));
    EXPECT_EQ(GetParam().text, freshHost.view.Text());
    EXPECT_EQ(noDisplay ? std::vector<std::string>{} : std::vector<std::string>{GetParam().box},
              fresh.ui.BoxTexts());
    ASSERT_GE(freshHost.events.size(), 2u);
    // StopInstall enables Back before it ends the process, so back:on comes just before the close.
    EXPECT_EQ("back:on", freshHost.events[freshHost.events.size() - 2]);
    EXPECT_EQ("force-close", freshHost.events.back());
    const std::string log = fresh.files.Contents("C:\\windows\\system32\\LogFiles\\Glintwatch\\gwsvc.log");
    // The stop's own lines and the cause behind it, then the closing line,
    // which tells the exit code.
    EXPECT_TRUE(Contains(log, AsLog(GetParam().cause))) << log;
    EXPECT_TRUE(EndsWith(log, AsLog("\n" + ClosingLine(7, "the unattended install stopped before its end", ""))))
        << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, InstallStopTest, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(InstallRunTest, FailedAuthenticityRemovesTheUnpackedFile) {
  os.trust.signatures.clear();
  Run();
  // A file failing the authenticity check is removed, so no unsigned GlntWchA is left in the
  // system directory.
  EXPECT_FALSE(os.files.HasFile(kServiceAPath));
  EXPECT_EQ(nullptr, os.services.Find("GlntWchA"));
}

// ---- client files inside the run --------------------------------------------

TEST_F(InstallRunTest, ClientFilesComeBetweenTheCheckAndTheRegistration) {
  os.files.AddDir("C:\\Games\\Quillbarrow");
  UseCommandLine({"--install-dlls", "C:\\Games\\Quillbarrow"});
  // The DLL steps run after the service file is verified and before it is registered;
  // InstallTranscript builds the expected page with them in place.
  EXPECT_EQ(-1, Run());
  EXPECT_EQ(InstallTranscript("None Found - OK", true), host.view.Text());
  EXPECT_EQ("cl_glintwatch 1\r\n", os.files.Contents("C:\\Games\\Quillbarrow\\gw\\gwclgame.cfg"));
}

TEST_F(InstallRunTest, MissingGameFolderEndsTheInstallBeforeTheService) {
  UseCommandLine({"--install-dlls", "C:\\Games\\Missing"});
  // The missing folder is reported and the DLL step goes on; the config file that cannot be
  // written ends the run with 6 before any service is registered.
  EXPECT_EQ(6, Run());
  EXPECT_EQ(kRights + Pad("Installing Glintwatch DLLs") +
                "ERROR - Install drectory doesn't exist\nOK\n" + Pad("Enabling Glintwatch Client") +
                "ERROR - Failed to create \"gwclgame.cfg\"\n",
            host.view.Text());
  EXPECT_EQ(nullptr, os.services.Find("GlntWchA"));
  EXPECT_EQ("force-close", host.events.back());
}

// ---- paths that would not fit their buffers ------------------------------

TEST_F(InstallRunTest, OverlongSystemDirectoryIsRefusedNotOverrun) {
  // 1,013 characters: with "\GlntWchA.exe" the service path would need 1,026.
  const std::string directory = "C:\\" + std::string(1010, 's');
  os.system.systemDirectory = directory;
  os.files.AddDir(directory);
  // The run stops at the extraction step as the ServiceANotUnpacked row does, returning to its
  // page.
  EXPECT_EQ(-1, Run());
  EXPECT_EQ(kRights + Pad("Extracting GlntWchA service"), host.view.Text());
  EXPECT_EQ(std::vector<std::string>{"  ERROR:  Unpacking the Glintwatch service failed."}, os.ui.BoxTexts());
  EXPECT_FALSE(os.files.HasFile(directory + "\\GlntWchA.exe"));
  // No file was opened for writing at all, so the refusal comes before any write.
  EXPECT_EQ(0, os.core.CountCalls("CreateFileW:new"));
  // Nor is the un-installer put there: its command would not fit either.
  EXPECT_FALSE(os.files.HasFile(directory + "\\gwsvc.exe"));
  EXPECT_FALSE(os.registry.HasKey(kUninstallKeyPath));
}

}  // namespace
}  // namespace gw::testing
