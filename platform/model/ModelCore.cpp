/*
 * Implements the model's shared bookkeeping: a virtual clock with queued timed events, failure
 * injection keyed by call name, the list of calls made, and a small process table. Each fallible
 * model call goes through ShouldFail, which records the call and works through that call's armed
 * injections in the order they were armed. Calls that cannot fail use Record, which only records.
 * The unreached-failure hook is one static pointer shared by all instances, and only the
 * destructor consults it.
 */
#include "platform/model/ModelCore.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/model/ModelCalls.h"

namespace gw::model {

namespace {

ModelCore::UnreachedReport unreachedReport = nullptr;

void RequireListed(const std::string& call, const char* use) {
  if (!FindModelCall(call)) throw std::invalid_argument(std::string(use) + ": no model call is named \"" + call + "\"");
}

}  // namespace

ModelCore::~ModelCore() {
  // Only injections with a positive count left are owed; permanent ones (negative times) and spent
  // ones never reach the report.
  if (unreachedReport != nullptr && PendingFailures() > 0) unreachedReport(PendingFailuresText());
}

ModelCore::UnreachedReport ModelCore::SetUnreachedReport(UnreachedReport report) {
  return std::exchange(unreachedReport, report);
}

bool ModelCore::IsLeadByte(unsigned char byte) const {
  switch (codePage) {
    case 932:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
      return byte >= 0x81 && byte <= 0xFE;
    default:
      return false;
  }
}

// Events run in order of due time, and events due at the same time run in the order At was called.
// An action may queue new events, and those also run if they fall due before the target. Times are
// compared through a signed 32-bit difference so the clock may wrap: now_ 0xFFFFFF00 advanced by
// 0x200 targets 0x100, and an event at 0xFFFFFFF0 still runs on the way.
void ModelCore::Advance(std::uint32_t milliseconds) {
  const std::uint32_t target = now_ + milliseconds;
  for (;;) {
    auto due = std::min_element(timed_.begin(), timed_.end(), [](const Timed& a, const Timed& b) {
      return a.when != b.when ? a.when < b.when : a.order < b.order;
    });
    if (due == timed_.end() || static_cast<std::int32_t>(due->when - target) > 0) break;
    Timed event = std::move(*due);
    timed_.erase(due);
    // An overdue event runs at the current time and never moves the clock back.
    if (static_cast<std::int32_t>(event.when - now_) > 0) now_ = event.when;
    event.action();
  }
  now_ = target;
}

void ModelCore::At(std::uint32_t when, std::function<void()> action) {
  timed_.push_back({when, nextOrder_++, std::move(action)});
}

void ModelCore::FailCall(const std::string& call, std::uint32_t error, int times, int skip) {
  CallKind kind = CallKind::Win32;
  if (!FindModelCall(call, &kind)) throw std::invalid_argument("FailCall: no model call is named \"" + call + "\"");
  if (kind == CallKind::Recorded) throw std::invalid_argument("FailCall: \"" + call + "\" never fails");
  // Several injections on one call are kept in arming order, and ShouldFail uses the first one
  // that is not spent.
  injections_[call].push_back({error, times, skip, times});
}

bool ModelCore::ShouldFail(const std::string& call, std::uint32_t* error) {
  RequireListed(call, "ShouldFail");
  calls.push_back(call);
  auto found = injections_.find(call);
  // When the call is not made to fail, lastError is left as it was.
  if (found == injections_.end()) return false;
  for (auto& injection : found->second) {
    if (injection.times == 0) continue;
    // Skips are used up before failures: FailCall(x, e, 2, 1) lets the first call through and
    // fails the next two.
    if (injection.skip > 0) {
      --injection.skip;
      return false;
    }
    if (injection.times > 0) --injection.times;  // negative: fails for good
    lastError = injection.error;
    if (error != nullptr) *error = injection.error;
    return true;
  }
  return false;
}

int ModelCore::PendingFailures() const {
  int pending = 0;
  for (const auto& [call, injections] : injections_)
    for (const auto& injection : injections) pending += injection.times > 0 ? injection.times : 0;
  return pending;
}

std::string ModelCore::PendingFailuresText() const {
  std::string text;
  for (const auto& [call, injections] : injections_)
    for (const auto& injection : injections)
      if (injection.times > 0)
        text += call + " (" + std::to_string(injection.times) + " of " + std::to_string(injection.asked) + ")\n";
  return text;
}

void ModelCore::Record(const std::string& call) {
  RequireListed(call, "Record");
  calls.push_back(call);
}

int ModelCore::CountCalls(const std::string& call) const {
  RequireListed(call, "CountCalls");
  // Compares whole names, so "CreateFileA:read" and "CreateFileA:write" are counted apart.
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

std::uint32_t ModelCore::StartProcess(const std::string& moduleName) {
  ModelProcess process;
  process.id = nextPid_;
  // Ids start at 400 and step by 4, and are never reused after EndProcess.
  nextPid_ += 4;
  process.moduleName = moduleName;
  processes.push_back(process);
  return process.id;
}

void ModelCore::EndProcess(std::uint32_t id) {
  processes.erase(std::remove_if(processes.begin(), processes.end(),
                                 [id](const ModelProcess& p) { return p.id == id; }),
                  processes.end());
}

ModelProcess* ModelCore::FindProcess(std::uint32_t id) {
  for (auto& process : processes)
    if (process.id == id) return &process;
  return nullptr;
}

}  // namespace gw::model
