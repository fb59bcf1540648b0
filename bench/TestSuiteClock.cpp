// The logic test suite, timed twice: on the model's virtual clock and on the
// wall clock. Built from the same test sources as gw_tests, with this main in
// place of tests/main/LogicMain.cpp; the tests themselves are untouched.
//
// The model's clock moves only through ModelCore::Advance, so the link wraps
// that one function (-Wl,--wrap) and adds up every step it takes.
//
//   gw_tests_clock [gtest flags]
#include <gtest/gtest.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/model/ModelCore.h"

namespace {
std::uint64_t virtualMs = 0;
}

// ModelCore::Advance(std::uint32_t) as the linker sees it: a plain function
// with the object as its first argument.
extern "C" void __real__ZN2gw5model9ModelCore7AdvanceEj(gw::model::ModelCore* core, std::uint32_t milliseconds);
extern "C" void __wrap__ZN2gw5model9ModelCore7AdvanceEj(gw::model::ModelCore* core, std::uint32_t milliseconds) {
  virtualMs += milliseconds;
  __real__ZN2gw5model9ModelCore7AdvanceEj(core, milliseconds);
}

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  std::string name;
  std::uint64_t virtualMs = 0;
  double wallMs = 0;
};

class ClockListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    virtualAtStart_ = virtualMs;
    wallAtStart_ = Clock::now();
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    Timing timing;
    timing.name = std::string(info.test_suite_name()) + "." + info.name();
    timing.virtualMs = virtualMs - virtualAtStart_;
    timing.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - wallAtStart_).count();
    tests.push_back(timing);
  }
  std::vector<Timing> tests;

 private:
  std::uint64_t virtualAtStart_ = 0;
  Clock::time_point wallAtStart_;
};

// A test that moves the clock by more than a day is setting it (to wrap the
// tick counter, say), not waiting; its time is shown apart so that it does
// not drown the rest.
constexpr std::uint64_t kClockSetMs = 24ull * 3600 * 1000;

void PrintSummary(const std::vector<Timing>& tests, double wholeWallMs) {
  std::uint64_t totalVirtual = 0;
  double totalWall = 0;
  std::size_t timed = 0;
  std::vector<Timing> clockSetters;
  std::map<std::string, Timing> suites;
  for (const Timing& test : tests) {
    if (test.virtualMs > kClockSetMs) {
      clockSetters.push_back(test);
      continue;
    }
    totalVirtual += test.virtualMs;
    totalWall += test.wallMs;
    if (test.virtualMs > 0) ++timed;
    Timing& suite = suites[test.name.substr(0, test.name.find('.'))];
    suite.name = test.name.substr(0, test.name.find('.'));
    suite.virtualMs += test.virtualMs;
    suite.wallMs += test.wallMs;
  }
  std::printf("\n== Logic test suite: virtual time vs real time\n");
  std::printf("  %zu tests, %zu of them wait on the model's clock\n", tests.size(), timed);
  std::printf("  virtual time %10.1f s  (%.1f min)\n", totalVirtual / 1e3, totalVirtual / 60e3);
  std::printf("  real time    %10.3f s  inside the tests, %.3f s for the whole program\n", totalWall / 1e3,
              wholeWallMs / 1e3);
  if (totalWall > 0) std::printf("  speed-up     %10.0fx\n", totalVirtual / totalWall);
  for (const Timing& test : clockSetters)
    std::printf("  not counted: %s sets the clock %.1f days forward\n", test.name.c_str(), test.virtualMs / 86400e3);

  std::vector<Timing> bySuite;
  for (const auto& entry : suites) bySuite.push_back(entry.second);
  std::sort(bySuite.begin(), bySuite.end(), [](const Timing& a, const Timing& b) { return a.virtualMs > b.virtualMs; });
  std::printf("  suites with the most virtual time:\n");
  for (std::size_t i = 0; i < bySuite.size() && i < 8 && bySuite[i].virtualMs > 0; ++i)
    std::printf("    %-40s virtual %8.1f s   real %8.1f ms\n", bySuite[i].name.c_str(), bySuite[i].virtualMs / 1e3,
                bySuite[i].wallMs);

  std::vector<Timing> byTest;
  for (const Timing& test : tests)
    if (test.virtualMs <= kClockSetMs) byTest.push_back(test);
  std::sort(byTest.begin(), byTest.end(), [](const Timing& a, const Timing& b) { return a.virtualMs > b.virtualMs; });
  std::printf("  longest tests in virtual time:\n");
  for (std::size_t i = 0; i < byTest.size() && i < 5 && byTest[i].virtualMs > 0; ++i)
    std::printf("    %-64s virtual %7.1f s   real %7.2f ms\n", byTest[i].name.c_str(), byTest[i].virtualMs / 1e3,
                byTest[i].wallMs);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxInitializer initializer;
  if (!initializer.IsOk()) return 1;
  auto* listener = new ClockListener;  // owned by gtest from here on
  ::testing::UnitTest::GetInstance()->listeners().Append(listener);
  const Clock::time_point start = Clock::now();
  const int result = RUN_ALL_TESTS();
  PrintSummary(listener->tests, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  if (result != 0) std::printf("  (some tests failed; the figures still stand)\n");
  return result;
}
