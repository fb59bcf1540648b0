/*
 * Provides the waiting helpers that keep the page pumping between a step's waits. Also reopens the
 * service manager and, when it cannot, ends the run through EndRun so each step's own clean-up
 * runs on the way out.
 */
#include "engine/RunContext.h"

#include "common/ExitCodes.h"
#include "common/SetupLog.h"
#include "engine/RunEnd.h"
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

void ReopenManagerOrEnd(RunContext& run) {
  ReopenServiceManager(run.manager);
  if (run.manager) return;
  // The system error is reported while it is still the last error, before ending.
  ReportSystemError(kManagerErrorText, Os().system.LastError());
  EndRun(kExitNoServiceManager);
}

}  // namespace gw
