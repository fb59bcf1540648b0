#pragma once
// A re-install removes the earlier suite before the new GlntWchA can run.
// Whatever fails in between, the run must not end with no GlntWchA at all:
// this puts a working, checked one back (the new file when it took its
// place, else the earlier one, kept aside until then), registers and starts
// it, and says in one line of the setup log that it did, or why it could not.
#include <cstdint>
#include <string>

namespace gw {

struct RunContext;

class SuiteRestore {
 public:
  // `servicePath` is where GlntWchA.exe lives. With `earlierService` (the run
  // found a GlntWchA to remove) a failure puts the service back; without it
  // only the earlier file goes back to its place.
  SuiteRestore(RunContext& run, std::string servicePath, bool earlierService);
  // Restores unless Release() came first: on the run's returns, and on its
  // fatal ends on their way out (EndRun), before the process ends.
  ~SuiteRestore();
  SuiteRestore(const SuiteRestore&) = delete;
  SuiteRestore& operator=(const SuiteRestore&) = delete;

  // Moves the earlier GlntWchA.exe aside (there is none to move: true). On
  // failure it stays in place, the error of the move is the last error, and
  // the run can go on with it.
  bool KeepEarlierAside();
  // The new GlntWchA.exe took its place.
  void NewInPlace() { inPlace_ = InPlace::New; }
  // The file in place was removed (it failed its check).
  void InPlaceRemoved() { inPlace_ = InPlace::None; }
  // The new GlntWchA runs: nothing to restore; the earlier file goes.
  void Release();
  // Puts GlntWchA back now (once); a no-op after Release().
  void Restore();

 private:
  enum class InPlace { Earlier, New, None };
  // The file in place, checked, registered and started; false with the
  // reason set when it cannot be.
  bool RunFromFileInPlace(std::string& reason);
  bool EarlierBackInPlace();

  RunContext& run_;
  std::string servicePath_;
  std::string asidePath_;
  const bool earlierService_;
  InPlace inPlace_ = InPlace::Earlier;
  bool asideKept_ = false;
  bool done_ = false;
};

// "error <n>: <system text>" for a log line.
std::string ErrorWithText(std::uint32_t error);

}  // namespace gw
