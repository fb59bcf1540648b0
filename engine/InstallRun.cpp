// The install page's idle handler: the entry shared by install and uninstall.
#include "engine/InstallRun.h"

#include "common/CommandLine.h"
#include "common/SetupLog.h"
#include "common/SetupOptions.h"
#include "common/Version.h"
#include "engine/RunSteps.h"
#include "platform/Platform.h"

namespace gw {

namespace {

std::string RunTitle() {
  const char* format;
  if (installMode) {
    format = CommandLineHas("i") ? "Glintwatch Service Setup v%d.%d %s - Step 1 of 2 - %s"
                                 : "Glintwatch Service Setup v%d.%d %s - Step 2 of 3 - %s";
  } else {
    format = CommandLineHas("u") ? "Glintwatch Service Setup v%d.%d %s - Step 1 of 1 - %s"
                                 : "Glintwatch Service Setup v%d.%d %s - Step 2 of 2 - %s";
  }
  return Format(format, kVersionMajor, kVersionMinor, kEditionLabel, installMode ? "Installing" : "Un-installing");
}

}  // namespace

void InstallUninstallRun(RunHost& host, RunPageFlags& flags) {
  const bool firewallWanted = Os().system.OsDescription().find("Windows 2000") == std::string::npos;

  if (flags.runFinished) {
    // An unattended wizard moves on by itself once the run is done.
    if ((Options().noPrompts && host.PageShown()) || Options().noDisplay) host.PressNext();
    return;
  }
  if (!host.PageShown() || flags.runStarted) return;

  if (Options().noDisplay) host.HideAll();
  // Set before the agreement dialog and the pumps can deliver another idle
  // event, which must then return at once.
  flags.runStarted = true;
  flags.runFinished = false;

  host.SetWizardTitle(RunTitle());
  host.EnableNext(false);
  host.EnableBack(false);

  if (!CommandLineHas("i-accept-the-gw-eula") && !CommandLineHas("u")) host.ShowAgreement();

  RunContext run(host);
  run.view.Clear();
  run.view.SetDefaultStyle(TextStyle::Normal);

  run.firewallWanted = firewallWanted;
  const bool finished = RunStartSteps(run) && (installMode ? RunInstallSteps(run) : RunUninstallSteps(run));
  if (finished) flags.runFinished = true;
}

}  // namespace gw
