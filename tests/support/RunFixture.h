#pragma once
// Test support for the install and uninstall runs: a page host that records
// what the run asks of the wizard, a view that notes when each piece of
// text arrived, and an installed suite on the model.
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "ui/InstallPageRun.h"
#include "engine/RunHost.h"
#include "tests/support/ModelTest.h"
#include "tests/support/RecordingView.h"

namespace gw::testing {

// Each append with the model's time at that moment.
class TimedView : public RecordingView {
 public:
  explicit TimedView(model::ModelCore& core) : core_(core) {}
  void AppendText(const std::string& text) override {
    RecordingView::AppendText(text);
    appends.emplace_back(core_.Now(), text);
  }
  // Time of the first append equal to `text` (the test fails when none).
  std::uint32_t TimeOf(const std::string& text) const {
    for (const auto& append : appends)
      if (append.second == text) return append.first;
    ADD_FAILURE() << "never written: \"" << text << "\"";
    return 0;
  }
  std::vector<std::pair<std::uint32_t, std::string>> appends;

 private:
  model::ModelCore& core_;
};

class FakeRunHost : public RunHost {
 public:
  explicit FakeRunHost(model::ModelCore& core) : view(core) {}
  TextView& View() override { return view; }
  bool PageShown() override { return shown; }
  void EnableNext(bool enable) override { events.push_back(enable ? "next:on" : "next:off"); }
  void EnableBack(bool enable) override { events.push_back(enable ? "back:on" : "back:off"); }
  void PressNext() override { events.push_back("press-next"); }
  void SetWizardTitle(const std::string& text) override {
    title = text;
    events.push_back("title");
  }
  void HideAll() override { events.push_back("hide"); }
  void ShowAgreement() override {
    events.push_back("agreement");
    view.AppendText("(agreement)");  // must be gone once the run has cleared the view
  }
  void ForceClose() override { events.push_back("force-close"); }

  TimedView view;
  bool shown = true;
  std::string title;
  std::vector<std::string> events;
};

// A step name as the page shows it: padded with blanks to 35 columns.
inline std::string Pad(const std::string& name) {
  std::string padded = name;
  if (padded.size() < 35) padded.append(35 - padded.size(), ' ');
  return padded;
}

inline StyledRun Good(const std::string& text) { return {TextStyle::Good, text}; }
inline StyledRun Bad(const std::string& text) { return {TextStyle::Bad, text}; }

constexpr const char* kSystem32 = "C:\\windows\\system32";
constexpr const char* kServiceAPath = "C:\\windows\\system32\\GlntWchA.exe";
constexpr const char* kServiceBPath = "C:\\windows\\system32\\GlntWchB.exe";
constexpr const char* kDriverPath = "C:\\windows\\system32\\drivers\\GlntWchK.sys";
constexpr const char* kUninstallKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\GlintwatchSvc";

// A page's text as the setup log stores it.
inline std::string AsLog(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A service that never stops and whose process outlives every attempt to end it.
inline void MakeUnstoppable(model::ModelPlatform& os, const char* name) {
  model::ModelService* service = os.services.Find(name);
  service->stopBehaviour = model::StopBehaviour::NeverStops;
  if (service->processId != 0) os.core.FindProcess(service->processId)->survivesKill = true;
}

class RunTest : public ModelTest {
 protected:
  RunTest() {
    os.files.AddFile(os.system.executablePath, "setup program bytes");
    os.trust.signatures[L"C:\\windows\\system32\\GlntWchA.exe"] = {};  // a good signature
  }

  // One idle event of the install page; the exit code it ended the process
  // with, or -1 when it returned.
  int Idle() {
    return ExitCodeOf([&] { InstallPageIdle(host, flags); });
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

  static std::string ToLower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  FakeRunHost host{os.core};
  RunPageFlags flags;
};

}  // namespace gw::testing
