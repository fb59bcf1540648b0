#include "engine/UninstallSequence.h"

#include <string>

#include "common/SetupOptions.h"
#include "common/SetupLog.h"
#include "engine/RunStart.h"
#include "engine/UninstallRegistration.h"
#include "platform/Platform.h"
#include "support/Firewall.h"
#include "support/ServiceControl.h"
#include "support/Suite.h"
#include "support/SystemChecks.h"
#include "support/SystemPaths.h"

namespace gw {

namespace {

// With its closing backslash. The log names below add another, so their
// paths carry a doubled one ("Glintwatch\\GlntWchA.log"), as they always
// have; Windows reads it as one separator.
constexpr const char* kLogFolderTail = "\\LogFiles\\Glintwatch\\";

// Each path from a fresh look at the system directory; one that cannot be
// built is skipped rather than aimed at the drive's root.
void RemoveSystemFile(const std::string& tail) {
  std::string path;
  if (SystemFilePath(tail, path)) Os().files.RemoveFile(path);
}

void RemoveServiceA(RunContext& run) {
  Transcript& out = run.transcript;
  if (!run.serviceA) {
    out.Text("Not Found - ");
    out.Ok();
  } else {
    const bool stopped = StopServiceAndWait(run.serviceA, run.status).stopped;
    if (!stopped) TerminateServiceProcess(kServiceA);
    DeleteServiceEntry(run.serviceA);
    ReopenManagerOrEnd(run);
    out.Text("Found - ");
    if (!stopped && IsProcessRunning(kServiceA) == 1) {
      // No line end: the next line runs on after it.
      out.Result(TextStyle::Bad, "ERROR (Could not stop service)");
    } else {
      out.Result(TextStyle::Good, "OK (stopped)\n");
    }
  }
  Pump();
  SleepAndPump(1, 1);
}

void RemoveServiceB(RunContext& run) {
  if (run.serviceB) {
    if (!StopServiceAndWait(run.serviceB, run.status).stopped) TerminateServiceProcess(kServiceB);
    DeleteServiceEntry(run.serviceB);
    ReopenManagerOrEnd(run);
  }
  Pump();
  Os().system.Sleep(1);
}

void RemoveDriverK(RunContext& run) {
  if (run.driverK) {
    const bool stopped = StopServiceAndWait(run.driverK, run.status).stopped;
    DeleteServiceEntry(run.driverK);
    if (!stopped) {
      // No line end: it runs on after whatever the GlntWchA line left.
      run.transcript.Result(TextStyle::Bad, "ERROR (Could not stop GlntWchK.sys)");
    }
    ReopenManagerOrEnd(run);
  }
  Pump();
  SleepAndPump(2, 1);
}

// The install let both services through the firewall by their paths in the
// system directory; entries that outlive their files would let through
// whatever is put there next. On 64-bit Windows earlier installs named the
// files by "system32", where they never were: those entries go too.
void RemoveFirewallRules(const RunContext& run) {
  if (!run.firewallWanted) return;
  ComHandle profile;
  if (WindowsFirewallGetProfile(profile) < 0) return;
  for (const char* tail : {"\\GlntWchA.exe", "\\GlntWchB.exe"}) {
    std::string shared;
    if (SharedSystemFilePath(tail, shared)) WindowsFirewallRemoveApp(profile, AnsiToWide(shared));
    std::string own;
    if (SystemFilePath(tail, own) && own != shared) WindowsFirewallRemoveApp(profile, AnsiToWide(own));
  }
}

// The service test's copies in the user's application-data folder. Removing
// a name never touches what a link planted there points at.
void RemoveTestCopies() {
  for (const char* tail : {"\\GlntWchB.exe", "\\GlntWchK.sys"}) {
    std::string path;
    if (AppDataFilePath(tail, path)) Os().files.RemoveFile(path);
  }
}

void RemoveFiles(RunContext& run) {
  run.transcript.Label("Removing Service/Driver files");
  RemoveFirewallRules(run);
  RemoveSystemFile("\\GlntWchA.exe");
  RemoveSystemFile("\\GlntWchB.exe");
  RemoveSystemFile("\\drivers\\GlntWchK.sys");
  RemoveTestCopies();
  run.transcript.Ok();
  Pump();
  SleepAndPump(4, 1);
}

void RemoveRegistryEntries(RunContext& run) {
  run.transcript.Label("Removing registry entries");
  RegistryApi& registry = Os().registry;
  KeyHandle uninstallKey;
  if (registry.OpenKey(kUninstallKey, kKeyAllAccess, uninstallKey) == 0) {
    for (const char* name : {"DisplayName", "DisplayVersion", "UninstallString", "HelpLink", "URLInfoAbout", "Publisher"})
      registry.DeleteValue(uninstallKey, name);
    for (const char* name : kUninstallEntryDetails) registry.DeleteValue(uninstallKey, name);
    uninstallKey.Close();
  }
  registry.DeleteKey(kUninstallKey);
  if (registry.DeleteKey(kServiceAKey) == 0) {
    run.transcript.Ok();
  } else {
    run.transcript.Error();
  }
  registry.DeleteKey(kServiceBKey);
}

void RemoveLogs(RunContext& run) {
  run.transcript.Label("Removing logs");
  RemoveSystemFile(std::string(kLogFolderTail) + "\\GlntWchA.log");
  RemoveSystemFile(std::string(kLogFolderTail) + "\\GlntWchB.log");
  run.transcript.Ok();

  run.transcript.Label("Removing log directory");
  // Refused while the setup log is in the folder, which it normally is.
  std::string folder;
  if (SystemFilePath(kLogFolderTail, folder)) Os().files.RemoveDir(folder);
  run.transcript.Ok();
}

}  // namespace

RunEnd RunUninstall(RunContext& run) {
  CheckRights(run);
  OpenManagerAndFindSuite(run);
  RemoveServiceA(run);
  RemoveServiceB(run);
  RemoveDriverK(run);
  RemoveFiles(run);
  RemoveRegistryEntries(run);
  RemoveLogs(run);

  // Started as the registered un-installer: the program cannot delete itself
  // while it runs.
  const bool fromCommandLine = Options().uninstall;
  if (fromCommandLine) Os().files.DeleteAtReboot(Os().system.ExecutablePath());

  Pump();
  SleepAndPump(2, 1);
  if (fromCommandLine) run.transcript.Text("NOTE:  A reboot may be necessary to completely remove the service files.");
  run.transcript.Text("Finished!  ");
  run.host.EnableNext(true);
  run.host.EnableBack(true);
  run.manager.Close();
  return RunEnd::Finish();
}

}  // namespace gw
