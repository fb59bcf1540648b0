// A re-install that fails after the earlier suite was removed must not end
// with no GlntWchA: the run ends as it would have, and a checked GlntWchA
// runs again, or the log says why not.
#include <functional>
#include <string>
#include <vector>

#include "tests/support/InstallTranscript.h"
#include "tests/support/RunFixture.h"

namespace gw::testing {
namespace {

constexpr const char* kGame = "C:\\Games\\Quillbarrow";
constexpr const char* kConfig = "C:\\Games\\Quillbarrow\\gw\\gwclgame.cfg";
const std::string kStaged = std::string(kServiceAPath) + ".gwnew";
const std::string kAside = std::string(kServiceAPath) + ".gwold";
const std::string kRestoredNew = "\nGlintwatch service restored: GlntWchA runs from the new GlntWchA.exe\n";
const std::string kRestoredEarlier = "\nGlintwatch service restored: GlntWchA runs from the earlier GlntWchA.exe\n";

struct RestoreCase {
  const char* name;
  std::function<void(model::ModelPlatform&)> setup;
  int exitCode;        // -1: the run finished
  std::string ending;  // the end of the page (and of the log)
  bool newImage;       // GlntWchA runs from the new file (else the earlier one)
};

// The page as it was when the run closed it: the process ends right after,
// so whatever the run does later never happens on Windows.
struct ClosingHost : FakeRunHost {
  using FakeRunHost::FakeRunHost;
  void ForceClose() override {
    textAtClose = view.Text();
    FakeRunHost::ForceClose();
  }
  std::string textAtClose;
};

class SuiteRestoreTest : public RunTestBase<ClosingHost>, public ::testing::WithParamInterface<RestoreCase> {
 protected:
  SuiteRestoreTest() {
    InstallSuite();
    os.files.AddDir(kGame);
    ReadArgs({"-i", "--no-display", "--i-accept-the-gw-eula", "--install-dlls", kGame});
  }
  int Run() {
    return ExitCodeOf([&] { RunInstallOrUninstall(host); });
  }
};

TEST_P(SuiteRestoreTest, EndsAsBeforeWithGlntWchARunningAgain) {
  const RestoreCase& c = GetParam();
  c.setup(os);
  EXPECT_EQ(c.exitCode, Run());

  const std::string text = host.view.Text();
  if (c.exitCode > 0) {
    EXPECT_EQ(text, host.textAtClose) << "restored before the page closed and the process ended";
  }
  ASSERT_GE(text.size(), c.ending.size());
  EXPECT_EQ(c.ending, text.substr(text.size() - c.ending.size())) << text;
  // The log holds the page and the causes of the system errors on the way.
  EXPECT_EQ(AsLog(text), WithoutReportedErrors(LogFile(), AsLog(text)));
  const model::ModelService* serviceA = os.services.Find("GlntWchA");
  ASSERT_NE(nullptr, serviceA);
  EXPECT_FALSE(serviceA->markedForDelete);
  EXPECT_EQ(kServiceRunning, serviceA->state);
  EXPECT_EQ(kServiceAPath, serviceA->binaryPath);
  const std::string image = os.files.Contents(kServiceAPath);
  EXPECT_FALSE(image.empty());
  EXPECT_EQ(!c.newImage, image == "old A");
  // Neither the new file's staging copy nor the earlier one kept aside stays.
  EXPECT_FALSE(os.files.HasFile(kStaged));
  EXPECT_FALSE(os.files.HasFile(kAside));
  EXPECT_EQ(0, os.services.openHandles);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SuiteRestoreTest,
    ::testing::Values(
        // Another program reads gwclgame.cfg and shares nothing.
        RestoreCase{"ConfigurationHeldByAReader",
                    [](model::ModelPlatform& os) {
                      os.files.AddFile(kConfig, "cl_glintwatch 0\r\n");
                      os.files.heldExclusively.insert(kConfig);
                    },
                    6, "ERROR - Failed to open \"gwclgame.cfg\"\n" + kRestoredNew, true},
        RestoreCase{"GameFolderOnAFullDrive",
                    [](model::ModelPlatform& os) { os.files.fullFolders.insert(kGame); }, 6,
                    "ERROR - Failed to extract C:\\Games\\Quillbarrow\\gw\\dll\\wa001375.dll\nOK\n" +
                        Pad("Enabling Glintwatch Client") + "ERROR - Failed to write to \"gwclgame.cfg\"\n" +
                        kRestoredNew,
                    true},
        // A reader holds the earlier GlntWchA.exe without delete sharing: it
        // cannot be moved or replaced, and the run goes on with it.
        RestoreCase{"EarlierServiceHeldByAReader",
                    [](model::ModelPlatform& os) { os.files.lockedPaths.insert(kServiceAPath); }, -1,
                    Pad("Extracting GlntWchA service") +
                        "IN USE\n  The earlier GlntWchA.exe cannot be replaced and stays in place (error 32: The "
                        "process cannot access the file because it is being used by another process.)\n" +
                        Pad("Verifying service authenticity") + "OK\n" + Pad("Installing Glintwatch DLLs") + "OK\n" + Pad("Enabling Glintwatch Client") + "OK\n" +
                        kCreated + kStarted + kFirewall + kFinished,
                    false},
        // A new GlntWchA that does not start gives way to the earlier one.
        RestoreCase{"NewServiceDoesNotStart",
                    [](model::ModelPlatform& os) { os.core.FailCall("StartServiceA", 1053, 2); }, 7,
                    Pad("Starting Glintwatch service") + "ERROR\n" + kRestoredEarlier, false},
        RestoreCase{"ServiceNotCreated", [](model::ModelPlatform& os) { os.core.FailCall("CreateServiceA", 5); }, 5,
                    Pad("Installing Glintwatch service") + "ERROR\n" + kRestoredNew, true},
        RestoreCase{"NewServiceFailsItsCheckInPlace",
                    // The first check passes (the staged copy), the second fails.
                    [](model::ModelPlatform& os) { os.core.FailCall("CryptQueryObject", 5, 1, 1); }, 7,
                    Pad("Verifying service authenticity") + "ERROR\n" + kRestoredEarlier,
                    false}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

// Without an earlier GlntWchA there is nothing to put back, and nothing is
// said about it.
TEST_F(RunTest, FirstInstallThatFailsRestoresNothing) {
  os.core.FailCall("StartServiceA", 1053);
  UseCommandLine({"-i", "--no-display", "--i-accept-the-gw-eula"});
  EXPECT_EQ(7, Run());
  EXPECT_EQ(std::string::npos, host.view.Text().find("restored"));
  EXPECT_EQ(1, os.core.CountCalls("StartServiceA"));
}

// With no-errors-gwa a failed creation does not end the run: the suite is
// put back there, and the run goes on to its end.
TEST_F(RunTest, NoErrorsGwaRunRestoresAndGoesOn) {
  InstallSuite();
  os.files.AddFile(kAside, "left by a killed run");
  options.noErrorsA = true;
  os.core.FailCall("CreateServiceA", 5);
  EXPECT_EQ(-1, Run());
  EXPECT_EQ(kStart + Pad("Searching for GlntWchA") + "Found - OK\n" + kExtracted + Pad("Installing Glintwatch service") +
                "serviceInstallFile does exist\n" + Pad("Checking Glintwatch service status") + kRestoredNew +
                kFirewall + kFinished,
            host.view.Text());
  ASSERT_NE(nullptr, os.services.Find("GlntWchA"));
  EXPECT_EQ(kServiceRunning, os.services.Find("GlntWchA")->state);
  EXPECT_NE("old A", os.files.Contents(kServiceAPath));
  EXPECT_FALSE(os.files.HasFile(kAside));
}

// When neither file can be made to run, the one line says why; the earlier
// file is back in its place for whoever repairs the machine.
TEST_F(RunTest, SuiteThatCannotBeRestoredSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(model::ModelPlatform&)> setup;
    int exitCode;
    std::string reason;
  } cases[] = {
      {"does not start", [](model::ModelPlatform& os) { os.core.FailCall("StartServiceA", 1053, -1); }, 7,
       "GlntWchA cannot be started (error 1053)"},
      {"cannot be created", [](model::ModelPlatform& os) { os.core.FailCall("CreateServiceA", 5, -1); }, 5,
       "GlntWchA cannot be created (error 5: Access is denied.)"},
      // The run's own three opens succeed; every later one fails.
      {"no service manager",
       [](model::ModelPlatform& os) {
         os.core.FailCall("StartServiceA", 1053);
         os.core.FailCall("OpenSCManagerA", 5, -1, 3);
       },
       7, "the service control manager cannot be opened (error 5: Access is denied.)"},
      // The staged copy and the new file in place pass; no check passes after.
      {"no file passes its check",
       [](model::ModelPlatform& os) {
         os.core.FailCall("StartServiceA", 1053);
         os.core.FailCall("CryptQueryObject", 5, -1, 2);
       },
       7, "\"C:\\windows\\system32\\GlntWchA.exe\" failed its authenticity check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::ModelPlatform fresh;
    fresh.files.AddFile(fresh.system.executablePath, "setup program bytes");
    fresh.trust.signatures[L"C:\\windows\\system32\\GlntWchA.exe"] = {};
    fresh.services.Add("GlntWchA", kServiceRunning);
    fresh.files.AddFile(kServiceAPath, "old A");
    c.setup(fresh);
    ReadArgs({"-i", "--no-display", "--i-accept-the-gw-eula"});
    FakeRunHost freshHost(fresh.core);
    EXPECT_EQ(c.exitCode, ExitCodeOf([&] { RunInstallOrUninstall(freshHost); }));
    const std::string text = freshHost.view.Text();
    const std::string line = "\nERROR - Glintwatch service not restored: " + c.reason + "\n";
    EXPECT_NE(std::string::npos, text.find(line)) << text;
    EXPECT_EQ("old A", fresh.files.Contents(kServiceAPath));
    EXPECT_FALSE(fresh.files.HasFile(kAside));
  }
}

}  // namespace
}  // namespace gw::testing
