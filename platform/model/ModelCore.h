#pragma once
// State shared by the in-memory model's facilities: the virtual clock, the
// last error, injected failures, the process table and timed events.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gw::model {

struct ModelProcess {
  std::uint32_t id = 0;
  std::string moduleName;    // e.g. "GlntWchA.exe"
  bool canOpen = true;       // OpenProcess succeeds
  bool nameReadable = true;  // EnumProcessModules succeeds
  bool survivesKill = false;
};

class ModelCore {
 public:
  ModelCore() = default;
  ModelCore(const ModelCore&) = delete;
  ModelCore& operator=(const ModelCore&) = delete;
  // Hands failures injected but never reached to the unreached-failure report.
  ~ModelCore();

  // --- virtual clock ---
  std::uint32_t Now() const { return now_; }
  // Moves time on, running every timed event that falls due on the way.
  void Advance(std::uint32_t milliseconds);
  // Runs `action` once the clock reaches `when` (absolute ms).
  void At(std::uint32_t when, std::function<void()> action);
  void After(std::uint32_t delay, std::function<void()> action) { At(now_ + delay, std::move(action)); }
  std::uint32_t totalSlept = 0;

  // --- last error ---
  std::uint32_t lastError = 0;

  // --- the ANSI code page, which text and file names both follow ---
  // 1252 (Western), 65001 (UTF-8), 932 (Japanese), 936 (Simplified Chinese),
  // 949 (Korean), 950 (Traditional Chinese).
  unsigned codePage = 1252;
  // Whether a byte starts a two-byte character in that code page.
  bool IsLeadByte(unsigned char byte) const;

  // --- injected failures ---
  // Fails `times` calls of `call` (after letting `skip` through) with `error`.
  // `call` is the Windows name of the call, e.g. "OpenServiceA", "RegOpenKeyExA",
  // as listed in ModelCalls.h; any other name, or one of a call that never
  // fails, throws std::invalid_argument.
  void FailCall(const std::string& call, std::uint32_t error, int times = 1, int skip = 0);
  // Every fallible model call starts here: true when it must fail (lastError
  // is then set to the injected error, which is also returned through `error`).
  bool ShouldFail(const std::string& call, std::uint32_t* error = nullptr);
  // The calls that never fail only record themselves.
  void Record(const std::string& call);
  // Injected failures that have not happened yet (those that fail for good
  // are not counted): a test sees that the call it failed was reached.
  int PendingFailures() const;
  // "OpenServiceA (1 of 2)": the injected failures not reached yet, one a line.
  std::string PendingFailuresText() const;
  // Names of the calls made, in order.
  std::vector<std::string> calls;
  int CountCalls(const std::string& call) const;

  // Where a model that ends with injected failures never reached says so
  // (a test framework's failure); none by default (the fuzz targets decide
  // for themselves whether their failure was reached).
  using UnreachedReport = void (*)(const std::string& pending);
  // Returns the report of before.
  static UnreachedReport SetUnreachedReport(UnreachedReport report);

  // --- processes ---
  std::vector<ModelProcess> processes;
  std::uint32_t StartProcess(const std::string& moduleName);
  void EndProcess(std::uint32_t id);
  ModelProcess* FindProcess(std::uint32_t id);
  std::vector<std::string> killed;  // module names of processes killed

 private:
  struct Injection {
    std::uint32_t error;
    int times;
    int skip;
    int asked;  // times as asked, for the report
  };
  struct Timed {
    std::uint32_t when;
    std::uint64_t order;
    std::function<void()> action;
  };
  std::uint32_t now_ = 1000000;
  std::map<std::string, std::vector<Injection>> injections_;
  std::vector<Timed> timed_;
  std::uint64_t nextOrder_ = 0;
  std::uint32_t nextPid_ = 400;
};

}  // namespace gw::model
