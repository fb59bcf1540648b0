// A re-install that cannot finish must leave the working suite alone.
#include <functional>
#include <string>
#include <vector>

#include "tests/support/RunFixture.h"

namespace gw::testing {
namespace {

// The two rights checks that come before every case below, both OK.
const std::string kRights =
    Pad("Checking user is Administrator") + "OK\n" + Pad("Checking Administrator privileges") + "OK\n";
const std::string kCreateBox =
    "  **ERROR:  Cannot create \"gwclgame.cfg\".  Please make sure that the install path specified exists and that "
    "you have full access to it.";
// An unusable game folder: the DLL label with its error and OK, then the configuration label with
// the create failure, and the run stops there.
const std::string kNoGameFolder = kRights + Pad("Installing Glintwatch DLLs") +
                                  "ERROR - Install drectory doesn't exist\nOK\n" + Pad("Enabling Glintwatch Client") +
                                  "ERROR - Failed to create \"gwclgame.cfg\"\n";
// When gwclgame.cfg is a folder, no DLL line appears and only the configuration step fails.
const std::string kNoConfiguration =
    kRights + Pad("Enabling Glintwatch Client") + "ERROR - Failed to create \"gwclgame.cfg\"\n";
// Extraction passes but the authenticity check fails. ERROR ends the transcript with no later
// steps.
const std::string kBadSignature = kRights + Pad("Extracting GlntWchA service") + "OK\n" +
                                  Pad("Verifying service authenticity") + "ERROR\n";
const std::string kSignatureBox = "  **ERROR: The extract file failed an authenticity check.";

// Each case gives extra install arguments, a platform setup, and the expected exit code,
// transcript and single box.
struct KeptCase {
  const char* name;
  std::vector<const char*> args;
  std::function<void(model::ModelPlatform&)> setup;
  int exitCode;  // -1: the run stopped with Back enabled
  std::string text;
  std::string box;
};

// Every case starts with a running suite, a game folder holding its game file, and a plain file
// that a case can pass as a wrong game folder.
class KeepsWorkingSuiteTest : public RunTest, public ::testing::WithParamInterface<KeptCase> {
 protected:
  KeepsWorkingSuiteTest() {
    InstallSuite();
    os.files.AddFile("C:\\Games\\Quillbarrow\\gwclgame.exe", "game");
    os.files.AddFile("C:\\Games\\notes.txt", "a file");
  }
};

TEST_P(KeepsWorkingSuiteTest, StopsBeforeAnythingIsChanged) {
  const KeptCase& c = GetParam();
  c.setup(os);
  // Every case is an install with the EULA accepted, and its own arguments follow.
  std::vector<const char*> args = {"-i", "--i-accept-the-gw-eula"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ReadArgs(args);

  EXPECT_EQ(c.exitCode, Run());
  EXPECT_EQ(c.text, host.view.Text());
  EXPECT_EQ(std::vector<std::string>{c.box}, os.ui.BoxTexts());
  EXPECT_EQ(AsLog(host.view.Text()), LogFile());
  // The run never reaches its end.
  EXPECT_FALSE(finished);

  // The suite runs as it did, from its own files.
  for (const char* name : {"GlntWchA", "GlntWchB", "GlntWchK"}) {
    const model::ModelService* service = os.services.Find(name);
    ASSERT_NE(nullptr, service) << name;
    EXPECT_EQ(kServiceRunning, service->state) << name;
  }
  EXPECT_EQ("old A", os.files.Contents(kServiceAPath));
  EXPECT_EQ("old B", os.files.Contents(kServiceBPath));
  // The staged .gwnew file is gone once the run stops.
  EXPECT_FALSE(os.files.HasFile(std::string(kServiceAPath) + ".gwnew"));
  // Its uninstall entry is the one it had; no copy was made anywhere.
  EXPECT_EQ("x", os.registry.Value(kUninstallKeyPath, "UninstallString")->bytes);
  EXPECT_FALSE(os.files.HasFile("C:\\windows\\system32\\gwsvc.exe"));
  EXPECT_FALSE(os.files.HasFile("C:\\Games\\Quillbarrow\\gwsvc.exe"));
  // The service manager is never opened, showing the checks come before any service is stopped.
  EXPECT_EQ(0, os.core.CountCalls("OpenSCManagerA"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepsWorkingSuiteTest,
    ::testing::Values(
        KeptCase{"GameFolderMissing", {"--install-dlls", "C:\\Games\\Typo"}, [](model::ModelPlatform&) {}, 6,
                 kNoGameFolder, kCreateBox},
        KeptCase{"GameFolderIsAFile", {"--install-dlls", "C:\\Games\\notes.txt"}, [](model::ModelPlatform&) {}, 6,
                 kNoGameFolder, kCreateBox},
        KeptCase{"GameFolderEmpty", {"--install-dlls", ""}, [](model::ModelPlatform&) {}, 6, kNoGameFolder,
                 kCreateBox},
        KeptCase{"ShareThatDoesNotAnswer", {"--install-dlls", "\\\\nohost\\games\\Quillbarrow"},
                 [](model::ModelPlatform&) {}, 6, kNoGameFolder, kCreateBox},
        KeptCase{"ClientFolderIsAFile", {"--install-dlls", "C:\\Games\\Quillbarrow"},
                 [](model::ModelPlatform& os) { os.files.AddFile("C:\\Games\\Quillbarrow\\gw", "not a folder"); }, 6,
                 kNoGameFolder, kCreateBox},
        KeptCase{"ConfigurationIsAFolder", {"--install-dlls", "C:\\Games\\Quillbarrow"},
                 [](model::ModelPlatform& os) { os.files.AddDir("C:\\Games\\Quillbarrow\\gw\\gwclgame.cfg"); }, 6,
                 kNoConfiguration, kCreateBox},
        KeptCase{"NewServiceFailsItsSignature", {}, [](model::ModelPlatform& os) { os.trust.signatures.clear(); }, -1,
                 kBadSignature, kSignatureBox},
        KeptCase{"NewServiceNotUnpacked", {},
                 [](model::ModelPlatform& os) { os.files.lockedPaths.insert(std::string(kServiceAPath) + ".gwnew"); },
                 -1, kRights + Pad("Extracting GlntWchA service"),
                 "  ERROR:  Unpacking the Glintwatch service failed."}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });



// The same signature failure without a display ends with exit code 7 instead of -1, and shows no
// box.
TEST_F(RunTest, UnattendedSignatureFailureEndsWithSevenAndKeepsTheSuite) {
  InstallSuite();
  os.trust.signatures.clear();
  UseCommandLine({"-i", "--no-display", "--i-accept-the-gw-eula"});
  EXPECT_EQ(7, Run());
  EXPECT_EQ(kBadSignature, host.view.Text());
  EXPECT_TRUE(os.ui.boxes.empty());
  ASSERT_NE(nullptr, os.services.Find("GlntWchA"));
  EXPECT_EQ(kServiceRunning, os.services.Find("GlntWchA")->state);
  EXPECT_EQ("old A", os.files.Contents(kServiceAPath));
}

// However the run ends (finished, refused by the manager, or unable to replace the old file), the
// staged .gwnew file is gone afterwards.
TEST_F(RunTest, StagedServiceNeverOutlivesTheRun) {
  struct Case {
    const char* name;
    std::function<void(model::ModelPlatform&)> setup;
    int exitCode;
  } cases[] = {
      {"finished", [](model::ModelPlatform&) {}, -1},
      {"manager refused", [](model::ModelPlatform& os) { os.core.FailCall("OpenSCManagerA", 5); }, 3},
      {"old service not replaced",
       [](model::ModelPlatform& os) {
         os.files.AddFile(kServiceAPath, "old A");
         // The old service file is locked so it cannot be replaced. The run still ends with -1,
         // and the staged copy must still be removed.
         os.files.lockedPaths.insert(kServiceAPath);
       },
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::ModelPlatform fresh;
    // Each case starts from a platform holding only the setup program and a signature entry for
    // GlntWchA.exe, with the case's own setup applied afterwards.
    fresh.files.AddFile(fresh.system.executablePath, "setup program bytes");
    fresh.trust.signatures[L"C:\\windows\\system32\\GlntWchA.exe"] = {};
    c.setup(fresh);
    FakeRunHost freshHost(fresh.core);
    EXPECT_EQ(c.exitCode, ExitCodeOf([&] { RunInstallOrUninstall(freshHost); }));
    EXPECT_FALSE(fresh.files.HasFile(std::string(kServiceAPath) + ".gwnew"));
  }
}

// ---- the un-installer entry names only a copy that is there ---------------

struct EntryCase {
  const char* name;
  std::vector<const char*> args;
  std::function<void(model::ModelPlatform&)> setup;
  std::string warning;  // the line between the rights checks and the manager
  std::string entry;    // UninstallString afterwards ("x": as it was)
};

// Cases differ in where the un-installer copy can go.
class UninstallerEntryTest : public RunTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(UninstallerEntryTest, RunFinishesAndTheEntryCanRemoveTheSuite) {
  const EntryCase& c = GetParam();
  InstallSuite();
  os.files.AddFile("C:\\Games\\notes.txt", "a file");
  c.setup(os);
  ReadArgs(c.args);

  // Every case finishes with -1, whatever happened to the copy.
  EXPECT_EQ(-1, Run());
  EXPECT_TRUE(finished);
  // Position 0: the transcript starts with the rights checks, then the case's warning (empty if
  // none), then the manager step.
  EXPECT_EQ(0u, host.view.Text().find(kRights + c.warning + Pad("Opening Service Control Manager")));
  // The entry quotes the copy's path, adds -u and ends in NUL. When no copy exists anywhere it
  // stays "x".
  EXPECT_EQ(c.entry, os.registry.Value(kUninstallKeyPath, "UninstallString")->bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, UninstallerEntryTest,
    ::testing::Values(
        EntryCase{"FolderMissing", {"--uninstaller-path", "C:\\Typo"}, [](model::ModelPlatform&) {},
                  "WARNING - The un-installer could not be copied to \"C:\\Typo\\gwsvc.exe\"; it is registered at "
                  "\"C:\\windows\\system32\\gwsvc.exe\" instead\n",
                  std::string("\"C:\\windows\\system32\\gwsvc.exe\" -u") + '\0'},
        EntryCase{"FolderIsAFile", {"--uninstaller-path", "C:\\Games\\notes.txt"}, [](model::ModelPlatform&) {},
                  "WARNING - The un-installer could not be copied to \"C:\\Games\\notes.txt\\gwsvc.exe\"; it is "
                  "registered at \"C:\\windows\\system32\\gwsvc.exe\" instead\n",
                  std::string("\"C:\\windows\\system32\\gwsvc.exe\" -u") + '\0'},
        EntryCase{"NoCopyAnywhere", {},
                  [](model::ModelPlatform& os) {
                    // An earlier copy in use cannot be replaced.
                    os.files.AddFile("C:\\windows\\system32\\gwsvc.exe", "earlier copy");
                    // Because it is locked, the earlier copy cannot be replaced, so no copy exists
                    // and the entry is left alone.
                    os.files.lockedPaths.insert("C:\\windows\\system32\\gwsvc.exe");
                  },
                  "WARNING - The un-installer could not be copied to \"C:\\windows\\system32\\gwsvc.exe\"; the "
                  "uninstall entry is left as it was\n",
                  "x"},
        // Run from its own copy: a copy onto itself fails, and none is needed.
        EntryCase{"RunFromTheSystemDirectory", {},
                  [](model::ModelPlatform& os) {
                    // The program runs from the system directory itself. No warning appears, and
                    // the entry keeps the executable's own upper-case file name under the
                    // lower-case folder.
                    os.system.executablePath = "C:\\Windows\\System32\\GWSVC.exe";
                    os.files.AddFile(os.system.executablePath, "setup program bytes");
                  },
                  "", std::string("\"C:\\windows\\system32\\GWSVC.exe\" -u") + '\0'}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gw::testing
