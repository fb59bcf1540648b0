#include "ui/InstallPageRun.h"

#include "common/SetupOptions.h"
#include "ui/RunHooks.h"
#include "ui/RunUnderWay.h"
#include "ui/WizardTitles.h"

namespace gw {

void InstallPageIdle(InstallPageHost& page, RunPageFlags& flags) {
  const SetupOptions& options = Options();
  if (flags.runFinished) {
    // An unattended wizard moves on by itself once the run is done.
    if ((options.noPrompts && page.PageShown()) || options.noDisplay) page.PressNext();
    return;
  }
  if (!page.PageShown() || flags.runStarted) return;
  // Another run still lets events through: this one starts once it is over.
  if (AnyRunUnderWay()) return;

  if (options.noDisplay) page.HideAll();
  // Set before the agreement dialog and the pumps can deliver another idle
  // event, which must then return at once.
  flags.runStarted = true;
  flags.runFinished = false;
  const RunUnderWay running;

  page.SetWizardTitle(RunPageTitle(options.installMode, options.installMode ? options.install : options.uninstall));
  page.EnableNext(false);
  page.EnableBack(false);

  if (!options.acceptedEula && !options.uninstall) page.ShowAgreement();

  if (Runs().installRun(page)) flags.runFinished = true;
}

}  // namespace gw
