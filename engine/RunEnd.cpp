#include "engine/RunEnd.h"

#include "platform/Platform.h"

namespace gw {

namespace {
// Carries a run's exit code from the step that ends it up to RunOnHost, past
// every step's own clean-up.
struct RunEndsProcess {
  int exitCode;
};
}  // namespace

void EndRun(int exitCode) { throw RunEndsProcess{exitCode}; }

bool RunOnHost(RunHost& host, const std::function<RunEnd(RunContext&)>& steps) {
  RunEnd end;
  try {
    RunContext run(host);
    end = steps(run);
  } catch (const RunEndsProcess& ending) {
    end = RunEnd::Exit(ending.exitCode);
  }
  if (end.kind == RunEnd::Kind::Exit) {
    host.ForceClose();
    EndProcess(end.exitCode);
  }
  return end.kind == RunEnd::Kind::Finished;
}

}  // namespace gw
