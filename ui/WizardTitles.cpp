/*
 * Builds each window title through Format from the version numbers and the edition label; the run
 * titles add the step count and the action word.
 */
#include "ui/WizardTitles.h"

#include "common/SetupLog.h"
#include "common/Version.h"

namespace gw {

std::string InstallChoiceTitle() {
  return Format("Glintwatch Service Setup v%d.%d %s - Step 1 of 3", kVersionMajor, kVersionMinor, kEditionLabel);
}

std::string InstallPickedTitle() {
  return Format("Glintwatch Service Setup v%d.%d %s- Step 1 of 3", kVersionMajor, kVersionMinor, kEditionLabel);
}

std::string UninstallChoiceTitle() {
  return Format("Glintwatch Service Setup v%d.%d %s - Step 1 of 2", kVersionMajor, kVersionMinor, kEditionLabel);
}

const char* ActionWord(bool install) { return install ? "Installing" : "Un-installing"; }

std::string RunPageTitle(bool install, bool fromCommandLine) {
  // From the command line the choice page is skipped, one step fewer: install gives 1 of 2 instead
  // of 2 of 3, uninstall 1 of 1 instead of 2 of 2.
  const char* steps = install ? (fromCommandLine ? "1 of 2" : "2 of 3") : (fromCommandLine ? "1 of 1" : "2 of 2");
  return Format("Glintwatch Service Setup v%d.%d %s - Step %s - %s", kVersionMajor, kVersionMinor, kEditionLabel, steps,
                ActionWord(install));
}

std::string TestPageTitle(bool installSwitch, bool install) {
  // installSwitch picks the step count; install only picks the action word.
  if (installSwitch)
    return Format("Glintwatch Service Setup v%d.%d %s - Step 2 of 2 - %s", kVersionMajor, kVersionMinor,
                  kEditionLabel, ActionWord(install));
  return Format("Glintwatch Service Setup v%d.%d %s - Step 3 of 3 - %s", kVersionMajor, kVersionMinor, kEditionLabel,
                ActionWord(install));
}

}  // namespace gw
