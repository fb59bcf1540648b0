#pragma once
// Test support for the install and uninstall runs: the run driven on a
// recording host on the model's clock, and an installed suite on the model.
// The page's side of the run: tests/support/PageRunFixture.h.
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "engine/InstallRun.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/ModelTest.h"
#include "tests/support/Transcript.h"

namespace gw::testing {

constexpr const char* kSystem32 = "C:\\windows\\system32";
constexpr const char* kServiceAPath = "C:\\windows\\system32\\GlntWchA.exe";
constexpr const char* kServiceBPath = "C:\\windows\\system32\\GlntWchB.exe";
constexpr const char* kDriverPath = "C:\\windows\\system32\\drivers\\GlntWchK.sys";
constexpr const char* kUninstallKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\GlintwatchSvc";
// The box of a run whose service manager could not be opened again.
inline const std::string kManagerReopenBox =
    "  **ERROR:  Cannot open a handle to the service control manager.  Please make sure you are the administrator for "
    "this computer.: Access is denied.\r\n";

// A service that never stops and whose process outlives every attempt to end it.
inline void MakeUnstoppable(model::ModelPlatform& os, const char* name) {
  model::ModelService* service = os.services.Find(name);
  service->stopBehaviour = model::StopBehaviour::NeverStops;
  if (service->processId != 0) os.core.FindProcess(service->processId)->survivesKill = true;
}

// The machine a run starts on (the setup program in Downloads, a good
// signature for the service it unpacks) and `Host`, the recording host the
// run is given.
template <typename Host>
class RunTestBase : public ModelTest {
 protected:
  RunTestBase() {
    os.files.AddFile(os.system.executablePath, "setup program bytes");
    os.trust.signatures[L"C:\\windows\\system32\\GlntWchA.exe"] = {};  // a good signature
  }

  // The suite as an earlier install left it, all three running.
  void InstallSuite() {
    os.services.Add("GlntWchA", kServiceRunning);
    os.services.Add("GlntWchB", kServiceRunning);
    os.services.Add("GlntWchK", kServiceRunning, kServiceKernelDriver);
    os.files.AddFile(kServiceAPath, "old A");
    os.files.AddFile(kServiceBPath, "old B");
    os.files.AddFile(kDriverPath, "old K");
    os.files.AddFile("C:\\windows\\system32\\LogFiles\\Glintwatch\\GlntWchA.log", "a log");
    os.files.AddFile("C:\\windows\\system32\\LogFiles\\Glintwatch\\GlntWchB.log", "b log");
    os.registry.SetDword("SOFTWARE\\Quorvale\\GlntWchA", "Port", 1);
    os.registry.SetDword("SOFTWARE\\Quorvale\\GlntWchB", "Port", 2);
    for (const char* name : {"DisplayName", "DisplayVersion", "UninstallString", "HelpLink", "URLInfoAbout", "Publisher"})
      os.registry.keys[model::ModelRegistry::Normalise(kUninstallKeyPath)][ToLower(name)] = {kRegExpandSz, "x"};
  }

  // An uninstall run, over a machine where the suite's vendor key exists.
  void PrepareUninstall() {
    options.installMode = false;
    os.registry.keys["software\\quorvale"];
  }

  static std::string ToLower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  Host host{os.core};
};

class RunTest : public RunTestBase<FakeRunHost> {
 protected:
  // The install or the uninstall (installMode) on the host; the exit code it
  // ended the process with, or -1 when it returned.
  int Run() {
    return ExitCodeOf([&] { finished = RunInstallOrUninstall(host); });
  }

  bool finished = false;  // the last Run() reached its normal end
};

}  // namespace gw::testing
