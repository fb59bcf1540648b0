#pragma once
// What an install or uninstall run holds between its steps, and the small
// waiting helpers every step uses.
#include <cstdint>

#include "common/Transcript.h"
#include "engine/RunHost.h"
#include "platform/ServiceApi.h"

namespace gw {

struct RunContext {
  explicit RunContext(RunHost& runHost) : host(runHost), transcript(runHost.View()) {}
  RunHost& host;
  Transcript transcript;
  bool firewallWanted = true;
  ServiceHandle manager;
  ServiceHandle serviceA;
  ServiceHandle serviceB;
  ServiceHandle driverK;
  // One record for every stop of the run, never cleared between them.
  ServiceStatus status;
};

void Pump();
// `rounds` times (sleep `milliseconds`, pump).
void SleepAndPump(int rounds, std::uint32_t milliseconds);

// A fresh manager after a deletion or creation; the run ends with exit code
// 3 when none can be had.
void ReopenManagerOrEnd(RunContext& run);

}  // namespace gw
