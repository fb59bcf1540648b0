#pragma once
// How an install or uninstall run ends, and the one place that end becomes
// the page's state or the end of the process.
#include <functional>

#include "engine/RunContext.h"
#include "engine/RunHost.h"

namespace gw {

struct RunEnd {
  enum class Kind {
    Finished,  // the run reached its normal end
    Stopped,   // the run cannot go on; the page waits with Back enabled
    Exit,      // the process ends with exitCode
  };
  Kind kind = Kind::Finished;
  int exitCode = 0;

  static RunEnd Finish() { return {Kind::Finished, 0}; }
  static RunEnd Stop() { return {Kind::Stopped, 0}; }
  static RunEnd Exit(int code) { return {Kind::Exit, code}; }
};

// Ends the run from within any of its steps with `exitCode`: what the steps
// hold is given back on the way out (a GlntWchA the run removed is put back
// first), then RunOnHost ends the process.
[[noreturn]] void EndRun(int exitCode);

// Runs `steps` over a fresh context on `host` and brings their end about:
// true when the run finished, false when it stopped; on an exit the page is
// force-closed and the process ends with the run's exit code.
bool RunOnHost(RunHost& host, const std::function<RunEnd(RunContext&)>& steps);

}  // namespace gw
