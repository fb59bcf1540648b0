#include "ui/RunHooks.h"

#include <cstdio>
#include <cstdlib>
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

const RunHooks* current = nullptr;

}  // namespace

const RunHooks& Runs() { return current != nullptr ? *current : RealRuns(); }

RunsScope::RunsScope(RunHooks hooks) : hooks_(std::move(hooks)), previous_(std::exchange(current, &hooks_)) {}

RunsScope::~RunsScope() {
  if (current != &hooks_) {
    std::fputs("run hook scopes ended out of order\n", stderr);
    std::abort();
  }
  current = previous_;
}

}  // namespace gw
