/*
 * Sends every install, uninstall and test run through one hook table: the real runs, built once on
 * first use, unless a RunsScope has put its own in place.
 */
#include "ui/RunHooks.h"

#include <utility>

#include "diagnostics/TestSequence.h"
#include "engine/InstallRun.h"

namespace gw {

namespace {

const RunHooks& RealRuns() {
  static const RunHooks hooks{
      [](RunHost& host) { return RunInstallOrUninstall(host); },
      [](TestRunHost& host) { RunServiceTests(host); },
  };
  return hooks;
}

// Null while no RunsScope is active, so Runs() falls back to the real hooks.
const RunHooks* current = nullptr;

}  // namespace

const RunHooks& Runs() { return current != nullptr ? *current : RealRuns(); }

RunsScope::RunsScope(RunHooks hooks) : hooks_(std::move(hooks)), inUse_(current, hooks_, "run hook") {}

}  // namespace gw
