#include "engine/RunSteps.h"

#include <cstdlib>

#include "common/ExitCodes.h"
#include "common/SetupLog.h"
#include "support/ServiceControl.h"
#include "support/Suite.h"
#include "platform/Platform.h"

namespace gw {

void WriteLabel(RunContext& run, const char* name) { AppendLog(&run.view, StepLabel(name)); }

void WriteText(RunContext& run, const std::string& text) { AppendLog(&run.view, text); }

void WriteOk(RunContext& run) { WriteResult(&run.view, TextStyle::Good, "OK\n"); }

void WriteError(RunContext& run) { WriteResult(&run.view, TextStyle::Bad, "ERROR\n"); }

void Pump() { Os().ui.Pump(); }

void SleepAndPump(int rounds, std::uint32_t milliseconds) {
  for (int i = 0; i < rounds; ++i) {
    Os().system.Sleep(milliseconds);
    Pump();
  }
}

void EndRun(RunContext& run, int exitCode) {
  if (!run.stagedServiceA.empty()) Os().files.RemoveFile(run.stagedServiceA);
  run.host.ForceClose();
  Os().system.ExitProcess(exitCode);
  std::abort();  // not reached
}

void ReopenManagerOrEnd(RunContext& run) {
  ReopenServiceManager(run.manager);
  if (run.manager) return;
  ReportSystemError(kManagerErrorText, Os().system.LastError());
  EndRun(run, kExitNoServiceManager);
}

}  // namespace gw
