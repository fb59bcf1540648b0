/*
 * Runs the uninstall against the model platform and checks what it writes on the page, its
 * colours, the log, the host's events and what it leaves in services, files, registry and
 * firewall. UninstallRunTest puts every test in uninstall mode. InstallSuite puts the suite in
 * place where a test needs it, and Run drives the run and returns its exit code. Loops build a
 * fresh model platform and host for each case, so no case sees another's removals. Expected page
 * texts are built from the shared strings below: padded labels, each followed by its step's
 * result.
 */
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/UninstallRegistration.h"
#include "tests/support/RunFixture.h"

namespace gw::testing {
namespace {

// The three lines of the shared start, each ending in a green OK, that every uninstall writes
// before the search.
const std::string kStart = Pad("Checking user is Administrator") + "OK\n" + Pad("Checking Administrator privileges") +
                           "OK\n" + Pad("Opening Service Control Manager") + "OK\n";
// Left without a result: the search line ends in "Found - ..." or "Not Found - OK\n", depending on
// whether GlntWchA is installed.
const std::string kSearch = Pad("Searching for GlntWchA");
const std::string kRemovedFiles = Pad("Removing Service/Driver files") + "OK\n";
const std::string kRemovedLogs = Pad("Removing logs") + "OK\n" + Pad("Removing log directory") + "OK\n";
// No line end, since "Finished!  " follows it directly; it is written only when the uninstall came
// from the command line.
const std::string kNote = "NOTE:  A reboot may be necessary to completely remove the service files.";

class UninstallRunTest : public RunTest {
 protected:
  // Whether the suite is installed is left to each test.
  UninstallRunTest() { PrepareUninstall(); }
};

TEST_F(UninstallRunTest, CommandLineUninstallOfRunningSuite) {
  UseCommandLine({"-u", "--no-prompts"});
  InstallSuite();
  // -1 is what a run gives when it finishes without ending the process; the reopen test below gets
  // 3 when it does.
  EXPECT_EQ(-1, Run());

  EXPECT_EQ(kStart + kSearch + "Found - OK (stopped)\n" + kRemovedFiles + Pad("Removing registry entries") + "OK\n" +
                kRemovedLogs + kNote + "Finished!  ",
            host.view.Text());
  const StyledRun ok = Good("OK\n");
  // Eight runs: the three start lines, the stopped service, the files, the registry and the two
  // log lines, all green because every key was there.
  EXPECT_EQ(std::vector<StyledRun>({ok, ok, ok, Good("OK (stopped)\n"), ok, ok, ok, ok}), host.view.ColouredRuns());
  EXPECT_EQ(TextStyle::Normal, host.view.CurrentStyle());
  // The log holds the same text as the page, in the form AsLog gives it.
  EXPECT_EQ(AsLog(host.view.Text()), LogFile());
  // Next and Back are re-enabled at the end, in that order.
  EXPECT_EQ((std::vector<std::string>{"next:on", "back:on"}), host.events);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(os.ui.boxes.empty());

  EXPECT_TRUE(os.services.services.empty());
  // The service that starts the others goes first, the driver last.
  EXPECT_EQ((std::vector<std::string>{"GlntWchA", "GlntWchB", "GlntWchK"}), os.services.deletions);
  for (const char* path : {kServiceAPath, kServiceBPath, kDriverPath,
                           "C:\\windows\\system32\\LogFiles\\Glintwatch\\GlntWchA.log",
                           "C:\\windows\\system32\\LogFiles\\Glintwatch\\GlntWchB.log"})
    EXPECT_FALSE(os.files.HasFile(path)) << path;
  // The setup log keeps its folder.
  EXPECT_TRUE(os.files.DirExists("C:\\windows\\system32\\LogFiles\\Glintwatch"));
  // Both service keys and the un-installer's entry go, but their parent key stays.
  EXPECT_FALSE(os.registry.HasKey(kUninstallKeyPath));
  EXPECT_FALSE(os.registry.HasKey("SOFTWARE\\Quorvale\\GlntWchA"));
  EXPECT_FALSE(os.registry.HasKey("SOFTWARE\\Quorvale\\GlntWchB"));
  EXPECT_TRUE(os.registry.HasKey("SOFTWARE\\Quorvale"));
  // Only a command-line uninstall marks the running program for deletion at reboot.
  EXPECT_EQ(std::set<std::string>{"c:\\downloads\\gwsvc.exe"}, os.files.pendingRebootDeletes);
  // Every service handle and registry key opened during the run is closed again.
  EXPECT_EQ(0, os.services.openHandles);
  EXPECT_EQ(0, os.registry.openKeys);
}

// What the install and the service test left outside the system directory's
// files: the firewall's entries for both services and the test's copies in
// the user's AppData. Nothing else there is touched.
TEST_F(UninstallRunTest, RemovesTheFirewallEntriesAndTheTestCopies) {
  const std::string appData = os.system.appDataDirectory;
  const std::wstring kOtherProgram = L"C:\\Games\\Quillbarrow\\game.exe";
  const struct {
    const char* name;
    std::function<void(model::ModelPlatform&)> setup;
    bool noDisplay;
  } cases[] = {
      {"plain files", [](model::ModelPlatform&) {}, false},
      // A copy's name planted as a second name of a system file: only the
      // name goes.
      {"test copy is a hard link",
       [&](model::ModelPlatform& m) { m.files.AddHardLink(appData + "\\GlntWchK.sys", "C:\\windows\\system.ini"); },
       false},
      // 64-bit Windows: the entries name SysWOW64, where the files are; an
      // earlier install's entries by "system32" go too.
      {"64-bit Windows",
       [](model::ModelPlatform& m) {
         m.system.wow64 = true;
         m.firewall.applications.push_back({L"C:\\windows\\SysWOW64\\GlntWchA.exe", L"GlntWchA", true});
         m.firewall.applications.push_back({L"C:\\windows\\SysWOW64\\GlntWchB.exe", L"GlntWchB", true});
       },
       false},
      // The firewall refusing the removal does not stop the uninstall.
      {"removal refused, no display",
       [](model::ModelPlatform& m) { m.core.FailCall("Remove", 0x80070005u, -1); }, true},
  };
  // Options are shared by all cases, so each case sets both flags again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model::ModelPlatform fresh;
    options.noDisplay = c.noDisplay;
    options.noPrompts = true;
    // system.ini and notes.txt are bystanders whose contents must come through unchanged.
    fresh.files.AddFile("C:\\windows\\system.ini", "[boot]\r\n");
    fresh.files.AddFile(appData + "\\GlntWchB.exe", "test B");
    fresh.files.AddFile(appData + "\\GlntWchK.sys", "test K");
    fresh.files.AddFile(appData + "\\notes.txt", "the player's");
    // The two suite entries lie on either side of an unrelated program's entry, which must stay.
    fresh.firewall.applications = {{L"C:\\windows\\system32\\GlntWchA.exe", L"GlntWchA", true},
                                   {kOtherProgram, L"game", true},
                                   {L"C:\\windows\\system32\\GlntWchB.exe", L"GlntWchB", true}};
    c.setup(fresh);
    FakeRunHost freshHost(fresh.core);
    bool done = false;
    // Called directly on the fresh host, bypassing the fixture's Run.
    EXPECT_EQ(-1, ExitCodeOf([&] { done = RunInstallOrUninstall(freshHost); }));
    EXPECT_TRUE(done);
    // The fresh model has nothing installed. The search gives "Not Found", the registry step gives
    // ERROR because GlntWchA's key is missing, and there is no NOTE without -u.
    EXPECT_EQ(kStart + kSearch + "Not Found - OK\n" + kRemovedFiles + Pad("Removing registry entries") + "ERROR\n" +
                  kRemovedLogs + "Finished!  ",
              freshHost.view.Text());
    EXPECT_TRUE(fresh.ui.boxes.empty());
    EXPECT_FALSE(fresh.files.HasFile(appData + "\\GlntWchB.exe"));
    EXPECT_FALSE(fresh.files.HasFile(appData + "\\GlntWchK.sys"));
    EXPECT_EQ("the player's", fresh.files.Contents(appData + "\\notes.txt"));
    // In the hard-link case this shows that removing the planted name left the linked file's
    // contents alone.
    EXPECT_EQ("[boot]\r\n", fresh.files.Contents("C:\\windows\\system.ini"));
    std::vector<std::wstring> left;
    for (const auto& app : fresh.firewall.applications) left.push_back(app.imagePath);
    // Only the refused case keeps all three entries. The test also needs Remove to have been
    // called, so a run that never reached the firewall falls to the else branch and fails there.
    if (fresh.core.CountCalls("Remove") > 0 && c.noDisplay) {
      EXPECT_EQ(3u, left.size()) << "refused: the entries stay";
    } else {
      EXPECT_EQ(std::vector<std::wstring>{kOtherProgram}, left);
    }
    // Every firewall object and string handed out during the run was released.
    EXPECT_EQ(0, fresh.firewall.liveObjects);
    EXPECT_EQ(0, fresh.firewall.liveStrings);
  }
}

TEST_F(UninstallRunTest, WithoutAFirewallToConfigureNoFirewallCallIsMade) {
  // A system description with no firewall to configure: the firewall manager is never even
  // created, and the entry stays.
  os.system.osDescription = "Windows 2000 (build 2195), Service Pack 4";
  os.firewall.applications = {{L"C:\\windows\\system32\\GlntWchA.exe", L"GlntWchA", true}};
  EXPECT_EQ(-1, Run());
  EXPECT_EQ(0, os.core.CountCalls("CoCreateInstance:NetFwMgr"));
  EXPECT_EQ(1u, os.firewall.applications.size());
}

TEST_F(UninstallRunTest, PausesBetweenTheServicesAndTheFiles) {
  UseCommandLine({"-u"});
  InstallSuite();
  // The exit code is not checked here; only the times at which texts were appended matter.
  Run();
  // GlntWchA: one 10 ms poll and the 500 ms pause before its deletion.
  EXPECT_EQ(510u, host.view.TimeOf("Found - ") - host.view.TimeOf(kSearch));
  // 1 ms, GlntWchB (510), 1 ms, the driver (510), twice 1 ms.
  EXPECT_EQ(1024u, host.view.TimeOf(Pad("Removing Service/Driver files")) - host.view.TimeOf("OK (stopped)\n"));
  // Four rounds of 1 ms after the files.
  EXPECT_EQ(4u, host.view.TimeOf(Pad("Removing registry entries")) - host.view.TimeOf(Pad("Removing Service/Driver files")));
}

TEST_F(UninstallRunTest, NothingInstalledFromTheActionPage) {
  // Nothing is installed and there is no command line: the uninstall as started from the action
  // page.
  EXPECT_EQ(-1, Run());
  EXPECT_EQ(kStart + kSearch + "Not Found - OK\n" + kRemovedFiles + Pad("Removing registry entries") + "ERROR\n" +
                kRemovedLogs + "Finished!  ",
            host.view.Text());
  // Run 5 is the registry step, after the three start lines, the search result and the files.
  EXPECT_EQ(Bad("ERROR\n"), host.view.ColouredRuns().at(5));
  // No reboot deletion, because the uninstall did not come from the command line.
  EXPECT_TRUE(os.files.pendingRebootDeletes.empty());
  // An uninstall never records the un-installer.
  EXPECT_FALSE(os.registry.HasKey(kUninstallKeyPath));
  EXPECT_FALSE(os.files.HasFile("C:\\windows\\system32\\gwsvc.exe"));
  EXPECT_TRUE(finished);
  EXPECT_EQ((std::vector<std::string>{"next:on", "back:on"}), host.events);
}

TEST_F(UninstallRunTest, ServiceKeyWithSubkeysIsAnError) {
  InstallSuite();
  // The subkey is created with no values. Deleting GlntWchA's key then fails, so the registry step
  // reports ERROR.
  os.registry.keys["software\\quorvale\\glntwcha\\state"];
  EXPECT_EQ(-1, Run());
  EXPECT_NE(std::string::npos, host.view.Text().find(Pad("Removing registry entries") + "ERROR\n"));
  // The others go all the same.
  EXPECT_FALSE(os.registry.HasKey(kUninstallKeyPath));
  EXPECT_FALSE(os.registry.HasKey("SOFTWARE\\Quorvale\\GlntWchB"));
}

TEST_F(UninstallRunTest, EveryValueOfTheEntryGoesEvenWhenTheKeyStays) {
  InstallSuite();
  {
    // What an install recorded (with a folder of its own for the un-installer).
    const SettingsScope asInstall(options);
    options.uninstallerPath = "D:\\Tools";
    os.files.AddDir("D:\\Tools");
    RegisterUninstaller("D:\\Tools");
  }
  // RegisterUninstaller recorded 13 values, and the run deletes each one by name, so every one
  // must be among the names RemoveRegistryEntries lists.
  ASSERT_EQ(13u, os.registry.keys[model::ModelRegistry::Normalise(kUninstallKeyPath)].size());
  // A subkey someone else put there keeps the key itself from going.
  os.registry.keys[model::ModelRegistry::Normalise(kUninstallKeyPath) + "\\other"];
  UseCommandLine({"-u", "--no-display"});
  EXPECT_EQ(-1, Run());
  ASSERT_TRUE(os.registry.HasKey(kUninstallKeyPath));
  // Every value goes even though the subkey keeps the key itself from being deleted.
  EXPECT_TRUE(os.registry.keys[model::ModelRegistry::Normalise(kUninstallKeyPath)].empty());
}

// ---- services that do not stop -------------------------------------------

struct StopCase {
  const char* name;
  std::function<void(model::ModelPlatform&)> setup;
  std::string serviceText;  // between the search label and the file step
  std::vector<StyledRun> coloured;  // after the three start lines
  // Process images terminated during the run, in order.
  std::vector<std::string> killed;
};

class UninstallStopTest : public UninstallRunTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(UninstallStopTest, WritesWhatDidNotStop) {
  const StopCase& c = GetParam();
  InstallSuite();
  c.setup(os);
  EXPECT_EQ(-1, Run());
  const std::string expected = kStart + kSearch + c.serviceText + kRemovedFiles;
  // Only the text up to the file step is compared; what follows is covered by the tests above.
  EXPECT_EQ(expected, host.view.Text().substr(0, expected.size()));
  const auto coloured = host.view.ColouredRuns();
  // The comparison skips the three start runs.
  EXPECT_EQ(c.coloured, std::vector<StyledRun>(coloured.begin() + 3, coloured.begin() + 3 + c.coloured.size()));
  EXPECT_EQ(c.killed, os.core.killed);
  EXPECT_TRUE(finished);
}

INSTANTIATE_TEST_SUITE_P(
    Services, UninstallStopTest,
    ::testing::Values(
        StopCase{"DriverAfterStoppedServiceA",
                 [](model::ModelPlatform& os) { MakeUnstoppable(os, "GlntWchK"); },
                 "Found - OK (stopped)\nERROR (Could not stop GlntWchK.sys)",
                 {Good("OK (stopped)\n"), Bad("ERROR (Could not stop GlntWchK.sys)"), Good("OK\n")},
                 {}},
        StopCase{"DriverAfterServiceAThatSurvived",
                 [](model::ModelPlatform& os) {
                   // With both unstoppable, GlntWchA.exe is terminated yet still counts as
                   // running, so its ERROR has no line end and the driver's error runs on after
                   // it.
                   MakeUnstoppable(os, "GlntWchA");
                   MakeUnstoppable(os, "GlntWchK");
                 },
                 "Found - ERROR (Could not stop service)ERROR (Could not stop GlntWchK.sys)",
                 {Bad("ERROR (Could not stop service)ERROR (Could not stop GlntWchK.sys)"), Good("OK\n")},
                 {"GlntWchA.exe"}},
        StopCase{"ServiceAEndedByItsProcess",
                 [](model::ModelPlatform& os) {
                   // The service ignores the stop, its process is ended, and the line still reads
                   // stopped because the process is then gone.
                   os.services.Find("GlntWchA")->stopBehaviour = model::StopBehaviour::NeverStops;
                 },
                 "Found - OK (stopped)\n", {Good("OK (stopped)\n"), Good("OK\n")}, {"GlntWchA.exe"}},
        StopCase{"ServiceBSaysNothing",
                 [](model::ModelPlatform& os) { MakeUnstoppable(os, "GlntWchB"); },
                 "Found - OK (stopped)\n", {Good("OK (stopped)\n"), Good("OK\n")}, {"GlntWchB.exe"}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// ---- the manager cannot be reopened after a deletion ---------------------

TEST_F(UninstallRunTest, ManagerNotReopenedEndsWithExitCodeThree) {
  struct Case {
    const char* installed;
    std::string text;
  } cases[] = {
      {"GlntWchA", kStart + kSearch},  // "Found - " comes after the reopen
      {"GlntWchB", kStart + kSearch + "Not Found - OK\n"},
      {"GlntWchK", kStart + kSearch + "Not Found - OK\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed);
    model::ModelPlatform fresh;
    fresh.services.Add(c.installed, kServiceRunning);
    // Skipping one call lets the start's open succeed, so only the reopen after the first deletion
    // is refused.
    fresh.core.FailCall("OpenSCManagerA", kErrorAccessDenied, 1, 1);
    FakeRunHost freshHost(fresh.core);
    // The run ends the process with code 3 rather than returning.
    EXPECT_EQ(3, ExitCodeOf([&] { RunInstallOrUninstall(freshHost); }));
    EXPECT_EQ(c.text, freshHost.view.Text());
    EXPECT_EQ(std::vector<std::string>{kManagerReopenBox}, fresh.ui.BoxTexts());
    // A forced close is the host's last event.
    EXPECT_EQ("force-close", freshHost.events.back());
  }
}

TEST_F(UninstallRunTest, OverlongSystemDirectoryRemovesNothingOutsideIt) {
  // Every removal path would pass 1,023 characters; none is attempted.
  const std::string directory = "C:\\" + std::string(1010, 's');
  os.system.systemDirectory = directory;
  EXPECT_EQ(-1, Run());
  // The text is the same as with nothing installed: skipped removals still report OK.
  EXPECT_EQ(kStart + kSearch + "Not Found - OK\n" + kRemovedFiles + Pad("Removing registry entries") + "ERROR\n" +
                kRemovedLogs + "Finished!  ",
            host.view.Text());
  // Only the two test copies, which lie in the user's AppData folder.
  EXPECT_EQ(2, os.core.CountCalls("DeleteFileA"));
  // The log folder is not attempted either, since its path is built the same way.
  EXPECT_EQ(0, os.core.CountCalls("RemoveDirectoryA"));
}

}  // namespace
}  // namespace gw::testing
