#include "engine/InstallSequence.h"

#include <string>
#include <utility>

#include "common/ExitCodes.h"
#include "common/Messages.h"
#include "common/SetupLog.h"
#include "common/SetupOptions.h"
#include "common/WebAddresses.h"
#include "engine/ClientFiles.h"
#include "engine/InstallChecks.h"
#include "engine/RunStart.h"
#include "engine/SuiteRestore.h"
#include "engine/UninstallRegistration.h"
#include "platform/Platform.h"
#include "support/Authenticity.h"
#include "support/Firewall.h"
#include "support/Payload.h"
#include "support/ServiceControl.h"
#include "support/Suite.h"
#include "support/SystemChecks.h"
#include "support/SystemPaths.h"

namespace gw {

namespace {

// The run stops with Back enabled (a GlntWchA the run removed is put back
// first). Unattended, nobody is there to press Back, so the process ends
// instead of waiting in a hidden wizard, and with a code that cannot be
// mistaken for success.
RunEnd StopInstall(RunContext& run, SuiteRestore* restore = nullptr) {
  if (restore != nullptr) restore->Restore();
  run.host.EnableBack(true);
  if (!Options().noPrompts && !Options().noDisplay) return RunEnd::Stop();
  // The setup log's closing line gives the exit code and what it means.
  run.transcript.Leave(TextStyle::Normal);
  return RunEnd::Exit(kExitStoppedUnattended);
}

// Before any service is touched, whatever the later steps do.
void RecordUninstaller(RunContext& run) {
  SetupOptions& options = Options();
  if (options.noUninstall) return;
  std::string folder = options.dllPath;  // empty without install-dlls: the system directory
  if (options.uninstallerPathOption) {
    folder = *options.uninstallerPathOption;
    options.uninstallerPath = folder;
  }
  RegisterUninstaller(folder, &run.transcript.View());
}

void RemoveEarlierSuite(RunContext& run) {
  Transcript& out = run.transcript;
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
    out.Text("Found - ");
    if (stopped || IsProcessRunning(kServiceA) == 0) {
      out.Ok();
    } else {
      // No line end: the next step's label runs on after it.
      out.Result(TextStyle::Bad, "ERROR (Could not stop GlntWchA)");
    }
    ReopenManagerOrEnd(run);
  } else {
    out.Text("None Found - ");
    out.Ok();
  }
  SleepAndPump(40, 10);
}

// The new service was unpacked and its signature checked before the old
// suite was touched; now that the old one is gone it takes its place, and
// the old file is kept aside until the new one runs. An old file that cannot
// be moved (another program holds it open) cannot be replaced either: it
// stays, and the run goes on with it.
bool PlaceServiceA(RunContext& run, SuiteRestore& restore, const std::string& servicePath,
                   StagedServiceA& stagedService) {
  Transcript& out = run.transcript;
  out.Label(kExtractServiceStep);
  const std::string staged = stagedService.Take();
  if (!servicePath.empty() && !staged.empty() && !restore.KeepEarlierAside()) {
    const std::uint32_t error = Os().system.LastError();
    Os().files.RemoveFile(staged);
    out.Result(TextStyle::Note, "IN USE\n");
    out.Text("  The earlier GlntWchA.exe cannot be replaced and stays in place (" + ErrorWithText(error) + ")\n");
    return true;
  }
  if (servicePath.empty() || staged.empty() || !Os().files.RenameOver(staged, servicePath)) {
    if (!staged.empty()) {
      LogSystemError("Failed to put the new GlntWchA in place", Os().system.LastError(), servicePath);
      Os().files.RemoveFile(staged);
    }
    ReportUnpackingFailed(out);
    return false;
  }
  restore.NewInPlace();
  out.Ok();
  return true;
}

bool VerifyServiceA(RunContext& run, SuiteRestore& restore, const std::string& servicePath) {
  Transcript& out = run.transcript;
  out.Label(kVerifyServiceStep);
  if (VerifyFileAuthenticity(servicePath.c_str()) != 0) {
    out.Ok();
    return true;
  }
  ReportAuthenticityFailed(out);
  if (Os().files.RemoveFile(servicePath)) restore.InPlaceRemoved();
  return false;
}

void RegisterServiceA(RunContext& run, const std::string& servicePath) {
  Transcript& out = run.transcript;
  out.Label("Installing Glintwatch service");
  ServiceHandle created = CreateSuiteService(run.manager, servicePath);
  const std::uint32_t error = Os().system.LastError();
  if (created) {
    out.Ok();
    // The path is padded like a step label, inside its quotes: support staff
    // read the line in this form, blanks and all.
    out.Text(Format("\tInstalled at \"%s\"\n", StepLabel(servicePath).c_str()));
    created.Close();
  } else if (!Options().noErrorsA) {
    out.Error();
    if (error == kErrorServiceMarkedForDelete) {
      ShowMessage("  **ERROR:  Prior Glintwatch service failed to unload");
    } else {
      ReportSystemError("Failed to create Glintwatch service", error, servicePath);
    }
    run.manager.Close();
    EndRun(kExitServiceNotCreated);
  }
  // With no-errors-gwa a failed creation leaves the line open and goes on.

  ReopenManagerOrEnd(run);
  run.serviceA = OpenSuiteService(run.manager, kServiceA);
  if (!run.serviceA) {
    const std::uint32_t openError = Os().system.LastError();
    run.manager.Close();
    if (!Options().noErrorsA) {
      ReportSystemError("Unable to open a handle to Glintwatch service.", openError);
      EndRun(kExitServiceNotOpened);
    }
  }
  out.Text(Os().files.FileExists(servicePath) ? "serviceInstallFile does exist\n"
                                              : "serviceInstallFile does *NOT* exist\n");
}

bool StartServiceA(RunContext& run) {
  Transcript& out = run.transcript;
  out.Label("Checking Glintwatch service status");
  if (!run.serviceA) return true;
  // A failed query fills nothing; a cleared record then shows as an unknown
  // state 0 rather than whatever the last stop left in it.
  run.status = ServiceStatus{};
  if (!QueryServiceState(run.serviceA, run.status)) {
    const std::uint32_t error = Os().system.LastError();
    out.Error();
    ReportSystemError("Could not query the Glintwatch service", error);
  }
  out.Result(TextStyle::Good, StateText(run.status.currentState));

  out.Label("Starting Glintwatch service");
  if (StartSuiteService(run.serviceA)) {
    out.Ok();
    return true;
  }
  const std::uint32_t error = Os().system.LastError();
  out.Error();
  ReportSystemError("Failed to start Glintwatch service", error);
  return false;
}

// The firewall's profile once its rule for GlntWchA was asked for; empty when
// the firewall is skipped or cannot be reached (its line then stays open).
ComHandle AddFirewallRuleForA(RunContext& run, const std::string& servicePath) {
  Transcript& out = run.transcript;
  ComHandle profile;
  if (!run.firewallWanted) {
    out.Text("Skipping firewall setup\n");
    return profile;
  }
  out.Label("Adding firewall rule for GlntWchA");
  if (WindowsFirewallGetProfile(profile) < 0) return ComHandle();
  if (WindowsFirewallAddApp(profile, AnsiToWide(servicePath), AnsiToWide(kServiceA)) < 0) {
    out.Error();
  } else {
    out.Ok();
  }
  return profile;
}

// GlntWchB.exe into the system directory, beside GlntWchA.exe. False (with
// the error on the open line and its box) when it is not there afterwards.
bool UnpackServiceB(RunContext& run, std::string& pathB) {
  Transcript& out = run.transcript;
  const int unpacked = SharedSystemFilePath("\\GlntWchB.exe", pathB)
                           ? UnpackPack(PackServiceB, PackServiceB_Data, pathB.c_str())
                           : kUnpackFailed;
  if (unpacked != kUnpackOk) {
    out.Result(TextStyle::Bad, "ERROR:");
    out.Text(Format("gwpack failed with error #%ld\n", static_cast<long>(unpacked)));
    ShowMessage(std::string("  **ERROR: Unpacking services failed.  Please contact ") + kContactAddress +
                " for assistance.\n");
    return false;
  }
  if (!Os().files.FileExists(pathB)) {
    out.Result(TextStyle::Bad, "ERROR:");
    out.Text("GlntWchB file not found ");
    ShowMessage(std::string("  **ERROR: GlntWchB was unpacked, but could not be found on the file system.  "
                            "Please contact ") +
                kContactAddress + " for assistance.\n");
    return false;
  }
  return true;
}

void AddFirewallRuleForB(RunContext& run, const ComHandle& profile, const std::string& pathB) {
  if (WindowsFirewallAddApp(profile, AnsiToWide(pathB), AnsiToWide(kServiceB)) < 0) {
    run.transcript.Error();
  } else {
    run.transcript.Ok();
  }
}

}  // namespace

RunEnd RunInstall(RunContext& run) {
  CheckRights(run);
  StagedServiceA staged = CheckBeforeChanging(run);
  if (!staged.Ready()) return StopInstall(run);
  RecordUninstaller(run);
  OpenManagerAndFindSuite(run);

  std::string servicePath;
  SharedSystemFilePath("\\GlntWchA.exe", servicePath);
  // From the removal of the earlier suite until the new GlntWchA runs, every
  // way the run can end puts a GlntWchA back first.
  SuiteRestore restore(run, servicePath, static_cast<bool>(run.serviceA));
  RemoveEarlierSuite(run);

  if (!PlaceServiceA(run, restore, servicePath, staged)) return StopInstall(run, &restore);
  if (!VerifyServiceA(run, restore, servicePath)) return StopInstall(run, &restore);

  const SetupOptions& options = Options();
  const ClientFolders folders = MakeClientFolders(options.dllPath);
  if (options.installDlls) {
    InstallClientFiles(run.transcript.View(), options.dllPath, folders);
    EnableGameClient(run, folders);
  }

  RegisterServiceA(run, servicePath);
  if (!StartServiceA(run)) return StopInstall(run, &restore);
  // With no-errors-gwa the run goes on without a registered GlntWchA.
  if (run.serviceA) {
    restore.Release();
  } else {
    restore.Restore();
  }

  const ComHandle firewall = AddFirewallRuleForA(run, servicePath);
  if (firewall) {
    run.transcript.Label("Adding firewall rule for GlntWchB");
    // GlntWchB is unpacked beside GlntWchA only here, on the line of its
    // firewall rule, and only when there is a firewall to add it to.
    std::string pathB;
    if (UnpackServiceB(run, pathB)) AddFirewallRuleForB(run, firewall, pathB);
  }

  Pump();
  SleepAndPump(2, 1);
  run.transcript.Text("Installation Finished.\n\nPlease click \"Next\" to test the Glintwatch services.");
  run.host.EnableNext(true);
  run.host.EnableBack(true);
  run.serviceA.Close();
  run.manager.Close();
  return RunEnd::Finish();
}

}  // namespace gw
