#pragma once
// Pieces shared by the install and uninstall runs: the run's state and the
// small waiting and ending helpers every step uses.
#include <cstdint>
#include <string>

#include "common/Transcript.h"
#include "engine/RunHost.h"
#include "platform/ServiceApi.h"

namespace gw {

class SuiteRestore;

// What one install or uninstall run holds between its steps.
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
  // The new GlntWchA.exe, unpacked and checked beside the old one before
  // anything was changed; it takes the old one's place once that is gone.
  std::string stagedServiceA;
  // Set while a failure of the install would leave no GlntWchA: every end of
  // the run puts one back first.
  SuiteRestore* restore = nullptr;
};

void Pump();
// `rounds` times (sleep `milliseconds`, pump).
void SleepAndPump(int rounds, std::uint32_t milliseconds);

// Forced close of the page, then the end of the process (a staged
// GlntWchA.exe that never took its place goes first, and a GlntWchA is put
// back when the run had removed the earlier one).
[[noreturn]] void ClosePageAndExit(RunContext& run, int exitCode);
// A fresh manager after a deletion or creation; ends the process with exit
// code 3 when none can be had.
void ReopenManagerOrEnd(RunContext& run);

// An install that cannot go on stops with Back enabled (returns false);
// unattended, it ends the process with exit code 7.
bool StopInstallRun(RunContext& run);

// The steps of the run after the start they share.
// Returns true when the run reached its normal end.
bool RunInstallSteps(RunContext& run);
bool RunUninstallSteps(RunContext& run);
// Rights checks, the checks before any change and the un-installer record
// (install), manager, search. False when the run stopped.
bool RunStartSteps(RunContext& run);

}  // namespace gw
