// The install after the shared start: removal of the earlier suite, the
// service executable and its check, client files, registration and start of
// GlntWchA, and the firewall rules.
#include <string>
#include <utility>

#include "common/ExitCodes.h"
#include "common/Messages.h"
#include "common/SetupLog.h"
#include "common/SetupOptions.h"
#include "common/WebAddresses.h"
#include "engine/ClientFiles.h"
#include "engine/RunSteps.h"
#include "support/ServiceControl.h"
#include "support/Suite.h"
#include "support/SystemPaths.h"
#include "platform/Platform.h"
#include "support/Authenticity.h"
#include "support/Firewall.h"
#include "support/Payload.h"
#include "support/SystemChecks.h"

namespace gw {

// The run stops with Back enabled. Unattended, nobody is there to press
// Back, so the process ends instead of waiting in a hidden wizard, and with
// a code that cannot be mistaken for success.
bool StopInstallRun(RunContext& run) {
  run.host.EnableBack(true);
  if (!Options().noPrompts && !Options().noDisplay) return false;
  run.view.SetDefaultStyle(TextStyle::Normal);
  WriteText(run, Format("\nSetup stopped before the end; the unattended run ends with exit code %d.\n",
                        static_cast<int>(kExitStoppedUnattended)));
  EndRun(run, kExitStoppedUnattended);
}

namespace {

void RemoveEarlierSuite(RunContext& run) {
  if (run.driverK) {
    StopServiceAndWait(run.driverK, run.status);
    DeleteServiceEntry(run.driverK);
  }
  if (run.serviceB) {
    if (!StopServiceAndWait(run.serviceB, run.status).stopped) TerminateServiceProcess(kServiceB);
    DeleteServiceEntry(run.serviceB);
  }
  if (run.serviceA) {
    const bool stopped = StopServiceAndWait(run.serviceA, run.status).stopped;
    if (!stopped) TerminateServiceProcess(kServiceA);
    DeleteServiceEntry(run.serviceA);
    WriteText(run, "Found - ");
    run.view.SetDefaultStyle(TextStyle::Good);
    if (stopped || IsProcessRunning(kServiceA) == 0) {
      WriteText(run, "OK\n");
    } else {
      run.view.SetDefaultStyle(TextStyle::Bad);
      WriteText(run, "ERROR (Could not stop GlntWchA)");
    }
    run.view.SetDefaultStyle(TextStyle::Normal);
    ReopenManagerOrEnd(run);
  } else {
    WriteText(run, "None Found - ");
    WriteOk(run);
  }
  SleepAndPump(40, 10);
}

// The new service was unpacked and its signature checked before the old
// suite was touched; now that the old one is gone it takes its place.
bool ExtractServiceA(RunContext& run, const std::string& servicePath) {
  WriteLabel(run, "Extracting GlntWchA service");
  run.view.SetDefaultStyle(TextStyle::Good);
  const std::string staged = std::move(run.stagedServiceA);
  run.stagedServiceA.clear();
  if (servicePath.empty() || staged.empty() || !Os().files.RenameOver(staged, servicePath)) {
    if (!staged.empty()) Os().files.RemoveFile(staged);
    ShowMessage("  ERROR:  Unpacking the Glintwatch service failed.");
    return false;
  }
  WriteText(run, "OK\n");
  run.view.SetDefaultStyle(TextStyle::Normal);
  return true;
}

bool VerifyServiceA(RunContext& run, const std::string& servicePath) {
  WriteLabel(run, "Verifying service authenticity");
  if (VerifyFileAuthenticity(servicePath.c_str()) != 0) {
    WriteOk(run);
    return true;
  }
  // The bad style stays set: the run stops here.
  run.view.SetDefaultStyle(TextStyle::Bad);
  WriteText(run, "ERROR\n");
  Os().files.RemoveFile(servicePath);
  ShowMessage("  **ERROR: The extract file failed an authenticity check.");
  return false;
}

void RegisterServiceA(RunContext& run, const std::string& servicePath) {
  WriteLabel(run, "Installing Glintwatch service");
  ServiceHandle created = CreateSuiteService(run.manager, servicePath);
  const std::uint32_t error = Os().system.LastError();
  if (created) {
    WriteOk(run);
    WriteText(run, Format("\tInstalled at \"%s\"\n", StepLabel(servicePath).c_str()));
    created.Close();
  } else if (!Options().noErrorsA) {
    WriteError(run);
    if (error == kErrorServiceMarkedForDelete) {
      ShowMessage("  **ERROR:  Prior Glintwatch service failed to unload");
    } else {
      ReportSystemError("Failed to create Glintwatch service", error);
    }
    run.manager.Close();
    EndRun(run, kExitServiceNotCreated);
  }
  // With no-errors-gwa a failed creation leaves the line open and goes on.

  ReopenManagerOrEnd(run);
  run.serviceA = OpenSuiteService(run.manager, kServiceA);
  if (!run.serviceA) {
    const std::uint32_t openError = Os().system.LastError();
    run.manager.Close();
    if (!Options().noErrorsA) {
      ReportSystemError("Unable to open a handle to Glintwatch service.", openError);
      EndRun(run, kExitServiceNotOpened);
    }
  }
  WriteText(run, Os().files.FileExists(servicePath) ? "serviceInstallFile does exist\n"
                                                    : "serviceInstallFile does *NOT* exist\n");
}

std::string StateText(std::uint32_t state) {
  if (state == kServiceRunning) return "RUNNING\n";
  if (state == kServiceStopped) return "STOPPED\n";
  return Format("UNKNOWN STATUS (%ld)\n", static_cast<long>(state));
}

bool StartServiceA(RunContext& run) {
  WriteLabel(run, "Checking Glintwatch service status");
  if (!run.serviceA) return true;
  // A failed query fills nothing; a cleared record then shows as an unknown
  // state 0 rather than whatever the last stop left in it.
  run.status = ServiceStatus{};
  if (!QueryServiceState(run.serviceA, run.status)) {
    const std::uint32_t error = Os().system.LastError();
    WriteError(run);
    ReportSystemError("Could not query the Glintwatch service", error);
  }
  WriteResult(&run.view, TextStyle::Good, StateText(run.status.currentState));

  WriteLabel(run, "Starting Glintwatch service");
  if (StartSuiteService(run.serviceA)) {
    WriteOk(run);
    return true;
  }
  const std::uint32_t error = Os().system.LastError();
  WriteError(run);
  ReportSystemError("Failed to start Glintwatch service", error);
  return false;
}

void AddFirewallRules(RunContext& run, const std::string& servicePath) {
  if (!run.firewallWanted) {
    WriteText(run, "Skipping firewall setup\n");
    return;
  }
  WriteLabel(run, "Adding firewall rule for GlntWchA");
  ComHandle profile;
  if (WindowsFirewallGetProfile(profile) < 0) return;  // the line stays open
  if (WindowsFirewallAddApp(profile, AnsiToWide(servicePath), AnsiToWide(kServiceA)) < 0) {
    WriteError(run);
  } else {
    WriteOk(run);
  }

  WriteLabel(run, "Adding firewall rule for GlntWchB");
  std::string pathB;
  const int unpacked = SystemFilePath("\\GlntWchB.exe", pathB)
                           ? UnpackPack(PackServiceB, PackServiceB_Data, pathB.c_str())
                           : kUnpackFailed;
  if (unpacked != kUnpackOk) {
    WriteResult(&run.view, TextStyle::Bad, "ERROR:");
    WriteText(run, Format("gwpack failed with error #%ld\n", static_cast<long>(unpacked)));
    ShowMessage(std::string("  **ERROR: Unpacking services failed.  Please contact ") + kContactAddress +
                " for assistance.\n");
  } else if (!Os().files.FileExists(pathB)) {
    WriteResult(&run.view, TextStyle::Bad, "ERROR:");
    WriteText(run, "GlntWchB file not found ");
    ShowMessage(std::string("  **ERROR: GlntWchB was unpacked, but could not be found on the file system.  "
                            "Please contact ") +
                kContactAddress + " for assistance.\n");
  } else if (WindowsFirewallAddApp(profile, AnsiToWide(pathB), AnsiToWide(kServiceB)) < 0) {
    WriteError(run);
  } else {
    WriteOk(run);
  }
  run.view.SetDefaultStyle(TextStyle::Normal);
}

}  // namespace

bool RunInstallSteps(RunContext& run) {
  RemoveEarlierSuite(run);

  std::string servicePath;
  SystemFilePath("\\GlntWchA.exe", servicePath);
  if (!ExtractServiceA(run, servicePath)) return StopInstallRun(run);
  if (!VerifyServiceA(run, servicePath)) return StopInstallRun(run);

  const SetupOptions& options = Options();
  const ClientFolders folders = MakeClientFolders(options.dllPath);
  if (options.installDlls) {
    InstallClientFiles(run.view, options.dllPath, folders);
    EnableGameClient(run.host, folders);
  }

  RegisterServiceA(run, servicePath);
  if (!StartServiceA(run)) return StopInstallRun(run);
  AddFirewallRules(run, servicePath);

  Pump();
  SleepAndPump(2, 1);
  run.view.SetDefaultStyle(TextStyle::Normal);
  WriteText(run, "Installation Finished.\n\nPlease click \"Next\" to test the Glintwatch services.");
  run.host.EnableNext(true);
  run.host.EnableBack(true);
  run.serviceA.Close();
  run.manager.Close();
  return true;
}

}  // namespace gw
