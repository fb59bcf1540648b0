/*
 * Provides the same waiting helpers, plus an ending that clears up directly instead of unwinding.
 * It removes a staged GlntWchA.exe that never took its place and runs any pending restore, then
 * force-closes the page and ends the process.
 */
#include "engine/RunSteps.h"

#include "common/ExitCodes.h"
#include "common/SetupLog.h"
#include "engine/SuiteRestore.h"
#include "platform/Platform.h"
#include "support/ServiceControl.h"
#include "support/Suite.h"

namespace gw {

void Pump() { Os().ui.Pump(); }

void SleepAndPump(int rounds, std::uint32_t milliseconds) {
  for (int i = 0; i < rounds; ++i) {
    Os().system.Sleep(milliseconds);
    Pump();
  }
}

void ClosePageAndExit(RunContext& run, int exitCode) {
  // The staged copy goes before the restore runs.
  if (!run.stagedServiceA.empty()) Os().files.RemoveFile(run.stagedServiceA);
  if (run.restore != nullptr) run.restore->Restore();
  run.host.ForceClose();
  EndProcess(exitCode);
}

void ReopenManagerOrEnd(RunContext& run) {
  ReopenServiceManager(run.manager);
  if (run.manager) return;
  ReportSystemError(kManagerErrorText, Os().system.LastError());
  // This path does not return.
  ClosePageAndExit(run, kExitNoServiceManager);
}

}  // namespace gw
