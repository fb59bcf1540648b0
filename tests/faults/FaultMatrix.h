#pragma once
// The fault matrix: a sequence is run once on a clean model to list the
// fallible Windows calls it makes, then once more for every call it made,
// from a fresh model, with only that one call failing. Each world says how
// its run ended and which of the program's rules the end broke.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/model/ModelCalls.h"
#include "platform/model/ModelPlatform.h"
#include "tests/support/ModelTest.h"
#include "tests/support/RecordingView.h"
#include "tests/support/Transcript.h"

namespace gw::testing::faults {

// The n-th call (from 0) of one name fails.
struct Injection {
  std::string call;
  int occurrence = 0;
};

// How a run ended, and every rule the end broke (empty when it behaved).
struct RunReport {
  std::string outcome;
  std::vector<std::string> problems;
  std::uint32_t virtualMs = 0;  // model time the run took
};

// The names of one kind of call in the model's catalogue.
inline std::set<std::string> CallsOfKind(model::CallKind kind) {
  std::set<std::string> names;
  for (const model::ModelCall& call : model::ModelCalls())
    if (call.kind == kind) names.emplace(call.name);
  return names;
}

// Every name the model can fail.
inline const std::set<std::string>& AllFallibleNames() {
  static const std::set<std::string> names = [] {
    std::set<std::string> all;
    for (const model::ModelCall& call : model::ModelCalls())
      if (call.kind != model::CallKind::Recorded) all.emplace(call.name);
    return all;
  }();
  return names;
}

inline bool IsFallible(const std::string& call) { return AllFallibleNames().count(call) != 0; }

inline bool IsSocketCall(const std::string& call) {
  static const std::set<std::string> names = CallsOfKind(model::CallKind::Socket);
  return names.count(call) != 0;
}

constexpr HResult kAccessDeniedHr = static_cast<HResult>(0x80070005);

// A representative error for each kind of call.
inline std::uint32_t ErrorFor(const std::string& call) {
  static const std::set<std::string> comCalls = CallsOfKind(model::CallKind::Com);
  if (comCalls.count(call) != 0) return static_cast<std::uint32_t>(kAccessDeniedHr);
  if (IsSocketCall(call)) return 10050;                                    // WSAENETDOWN
  if (call == "RegOpenKeyExA" || call == "RegQueryValueExA") return 2;     // ERROR_FILE_NOT_FOUND
  return 5;                                                                // ERROR_ACCESS_DENIED
}

inline void Inject(model::ModelPlatform& os, const Injection& fault) {
  os.core.FailCall(fault.call, ErrorFor(fault.call), 1, fault.occurrence);
}

// Thrown from inside the model when a run does not end.
struct Runaway {
  std::string why;
};

// Virtual time a run may take before it counts as hung.
constexpr std::uint32_t kVirtualBoundMs = 10 * 60 * 1000;
// Model calls a run may make before it counts as looping.
constexpr std::size_t kCallBound = 400000;

// Arms the hang guards on a fresh model: an event at the time bound, and a
// check of the call count on every pump.
inline void ArmGuards(model::ModelPlatform& os) {
  os.core.After(kVirtualBoundMs, [] { throw Runaway{"still running after 10 virtual minutes"}; });
  os.ui.onPump = [&os] {
    if (os.core.calls.size() > kCallBound) throw Runaway{"more than 400000 calls"};
  };
}

// Runs `run` with the hang guards armed: the exit code it ended the process
// with (-1 when it returned), or nothing when it did not end (the report then
// says so).
template <typename Run>
std::optional<int> GuardedRun(model::ModelPlatform& os, RunReport& report, Run run) {
  ArmGuards(os);
  const std::uint32_t started = os.core.Now();
  try {
    const int exitCode = ExitCodeOf(run);
    report.virtualMs = os.core.Now() - started;
    return exitCode;
  } catch (const Runaway& runaway) {
    report.outcome = "HANG";
    report.problems.push_back(runaway.why);
    return std::nullopt;
  }
}

// The calls of a run and the appends of its page, for the clean run.
struct Trace {
  std::vector<std::string> calls;
  std::vector<std::pair<std::size_t, std::string>> appends;
};

// The appends of a view on the model's core, each with the number of model
// calls made before it.
inline std::vector<std::pair<std::size_t, std::string>> StepAppends(const RecordingView& view) {
  std::vector<std::pair<std::size_t, std::string>> appends;
  for (const Append& append : view.Appends()) appends.emplace_back(append.calls, append.text);
  return appends;
}

// Indexes of the calls the setup log's own writes make: the system directory,
// the folder checks (and creations), then the look at the log's name and the
// append itself when the folders are there.
inline std::vector<bool> LogWriteCalls(const std::vector<std::string>& calls) {
  const auto isFolderCall = [](const std::string& call) {
    return call == "GetFileAttributesA:dir" || call == "CreateDirectoryA";
  };
  std::vector<bool> marked(calls.size(), false);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] != "GetSystemDirectoryA" || i + 1 >= calls.size() || !isFolderCall(calls[i + 1])) continue;
    std::size_t j = i + 1;
    while (j < calls.size() && isFolderCall(calls[j])) ++j;
    // The look at the log's name before it is written, then the append.
    if (j < calls.size() && calls[j] == "GetFileAttributesW") ++j;
    if (j < calls.size() && calls[j] == "AppendFile") ++j;
    for (std::size_t k = i; k < j; ++k) marked[k] = true;
    i = j - 1;
  }
  return marked;
}

// The step a piece of page text is in: the label (first 35 columns) of its
// last line that is not blank.
inline std::string StepOf(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t start = end == 0 ? 0 : text.rfind('\n', end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    std::string line = text.substr(from, end - from);
    if (line.size() > 35) line.resize(35);
    const std::size_t first = line.find_first_not_of(" \t\n");
    if (first != std::string::npos) {
      line.erase(0, first);
      line.erase(line.find_last_not_of(" \t\n") + 1);
      return line;
    }
    if (start == std::string::npos) break;
    end = start;
  }
  return "(start)";
}

// The place of each call of the clean run: its step, or the setup log for
// the log's own writes.
inline std::vector<std::string> PlacesOf(const Trace& trace) {
  const std::vector<bool> logWrite = LogWriteCalls(trace.calls);
  std::vector<std::string> places(trace.calls.size());
  std::string text;
  std::size_t next = 0;
  std::string step = StepOf(text);
  for (std::size_t i = 0; i < trace.calls.size(); ++i) {
    bool grew = false;
    while (next < trace.appends.size() && trace.appends[next].first <= i) {
      text += trace.appends[next++].second;
      grew = true;
    }
    if (grew) step = StepOf(text);
    places[i] = logWrite[i] ? "setup log" : step;
  }
  return places;
}

// Whether a failure inside the log's own write may cost that one line: the
// system directory unknown, a folder not created, the append refused. A
// failed check of a folder alone may not: the folder may well be there, and
// the opening of the file decides.
inline bool MayCostTheLine(const std::string& call) { return call != "GetFileAttributesA:dir"; }

// The setup log (CR LF) compared with the page (LF): equal, or, when the
// failed call was one of the log's own writes, equal but for that one piece.
inline bool LogMatchesPage(const std::string& fullLog, const std::vector<std::pair<std::size_t, std::string>>& appends,
                           bool faultInLogWrite) {
  std::string page;
  for (const auto& append : appends) page += append.second;
  // The causes of system errors are the log's alone.
  const std::string log = WithoutReportedErrors(fullLog, AsLog(page));
  if (AsLog(page) == log) return true;
  if (!faultInLogWrite) return false;
  for (std::size_t skip = 0; skip < appends.size(); ++skip) {
    std::string without;
    for (std::size_t i = 0; i < appends.size(); ++i)
      if (i != skip) without += appends[i].second;
    if (AsLog(without) == log) return true;
  }
  return false;
}

// One faulted run of the matrix.
struct Row {
  std::size_t callIndex = 0;  // where the call (or its first failure) sits in the clean run
  Injection fault;
  std::string place;
  RunReport report;
  // For a call only an earlier failure reaches: that failure, which fails too.
  bool second = false;
  Injection after;
  bool logWrite = false;  // the (first) failure is one of the setup log's own calls
};

struct MatrixResult {
  std::string sequence;
  RunReport clean;
  std::vector<Row> rows;
  // Distinct (call, place) sites and call names of the clean run.
  std::set<std::pair<std::string, std::string>> sites;
  std::set<std::string> names;
};

// Runs `World` clean, then once per fallible call of the clean run with that
// call failing. Calls that only a failure leads to (the text of a system
// error, the process checks after a stop that failed) are failed on top of
// the first failure that reaches each of their sites. `World` offers: Inject(Injection),
// RunReport Run(bool faultInLogWrite), Trace TraceOf().
template <typename World>
MatrixResult RunMatrix(const std::string& sequence) {
  MatrixResult result;
  result.sequence = sequence;
  Trace clean;
  {
    World world;
    result.clean = world.Run(false);
    clean = world.TraceOf();
  }
  const std::vector<bool> logWrite = LogWriteCalls(clean.calls);
  const std::vector<std::string> places = PlacesOf(clean);
  const std::set<std::string> cleanNames(clean.calls.begin(), clean.calls.end());
  std::map<std::string, int> seen;
  // Second-order sites already failed after some first failure.
  std::set<std::pair<std::string, std::string>> secondSites;
  for (std::size_t i = 0; i < clean.calls.size(); ++i) {
    const std::string& call = clean.calls[i];
    if (!IsFallible(call)) continue;
    Row row;
    row.callIndex = i;
    row.fault = {call, seen[call]++};
    row.place = places[i];
    row.logWrite = logWrite[i];
    const bool mayCostTheLine = logWrite[i] && MayCostTheLine(call);
    Trace faulted;
    {
      World world;
      world.Inject(row.fault);
      row.report = world.Run(mayCostTheLine);
      faulted = world.TraceOf();
    }
    result.sites.insert({call, row.place});
    result.names.insert(call);

    const std::vector<std::string> faultedPlaces = PlacesOf(faulted);
    std::map<std::string, int> seenAfter;
    std::vector<Row> seconds;
    for (std::size_t j = 0; j < faulted.calls.size(); ++j) {
      const std::string& next = faulted.calls[j];
      if (!IsFallible(next) || cleanNames.count(next) != 0) continue;
      Row second;
      second.callIndex = i;
      second.fault = {next, seenAfter[next]++};
      second.place = faultedPlaces[j];
      if (!secondSites.insert({next, second.place}).second) continue;
      second.second = true;
      second.after = row.fault;
      second.logWrite = row.logWrite;
      {
        World world;
        world.Inject(row.fault);
        world.Inject(second.fault);
        second.report = world.Run(mayCostTheLine);
      }
      result.sites.insert({next, second.place});
      result.names.insert(next);
      seconds.push_back(std::move(second));
    }
    result.rows.push_back(std::move(row));
    for (Row& second : seconds) result.rows.push_back(std::move(second));
  }
  return result;
}

// "#0-#3,#7" for a sorted list of occurrences.
inline std::string Ranges(const std::vector<int>& occurrences) {
  std::ostringstream out;
  for (std::size_t i = 0; i < occurrences.size();) {
    std::size_t j = i;
    while (j + 1 < occurrences.size() && occurrences[j + 1] == occurrences[j] + 1) ++j;
    if (i != 0) out << ",";
    out << "#" << occurrences[i];
    if (j != i) out << "-#" << occurrences[j];
    i = j + 1;
  }
  return out.str();
}

inline std::string Joined(const std::vector<std::string>& pieces, const char* separator) {
  std::string out;
  for (const auto& piece : pieces) out += (out.empty() ? "" : separator) + piece;
  return out;
}

// The rows grouped by (call, place, outcome, problems), in the order of their
// first call in the sequence.
inline std::string Table(const MatrixResult& result) {
  struct Group {
    std::size_t first;
    std::string call, place, outcome, problems;
    std::vector<int> occurrences;
    std::set<std::string> firsts;  // the first failures of a second-order group
  };
  std::vector<Group> groups;
  std::map<std::string, std::size_t> index;
  for (const Row& row : result.rows) {
    const std::string problems = Joined(row.report.problems, "; ");
    const std::string call = row.second ? row.fault.call + " (after another failure)" : row.fault.call;
    const std::string key = call + "\x1f" + row.place + "\x1f" + row.report.outcome + "\x1f" + problems;
    auto found = index.find(key);
    if (found == index.end()) {
      index[key] = groups.size();
      groups.push_back({row.callIndex, call, row.place, row.report.outcome, problems, {}, {}});
      found = index.find(key);
    }
    Group& group = groups[found->second];
    if (row.second) {
      group.firsts.insert(row.after.call + " #" + std::to_string(row.after.occurrence));
      if (std::find(group.occurrences.begin(), group.occurrences.end(), row.fault.occurrence) == group.occurrences.end())
        group.occurrences.push_back(row.fault.occurrence);
    } else {
      group.occurrences.push_back(row.fault.occurrence);
    }
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.first < b.first; });
  std::ostringstream out;
  std::uint32_t longest = 0;
  for (const Row& row : result.rows) longest = std::max(longest, row.report.virtualMs);
  out << "== " << result.sequence << ": " << result.rows.size() << " faulted runs, clean run: " << result.clean.outcome
      << " in " << result.clean.virtualMs / 1000 << " s, longest faulted run " << longest / 1000
      << " s (virtual); " << result.sites.size() << " (call, place) sites, " << result.names.size()
      << " call names\n";
  for (const Group& group : groups) {
    std::vector<int> occurrences = group.occurrences;
    std::sort(occurrences.begin(), occurrences.end());
    out << "  " << group.call << " " << Ranges(occurrences);
    if (!group.firsts.empty()) out << " [" << group.firsts.size() << " first failures]";
    out << " | " << group.place << " | " << group.outcome;
    if (!group.problems.empty()) out << " | PROBLEM: " << group.problems;
    out << "\n";
  }
  return out.str();
}

inline bool TableWanted() {
  const char* wanted = std::getenv("GW_FAULT_TABLE");
  return wanted != nullptr && *wanted != '\0' && std::string(wanted) != "0";
}

}  // namespace gw::testing::faults
