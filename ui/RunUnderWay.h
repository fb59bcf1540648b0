#pragma once
// One run at a time in the process. Every run lets pending user-interface
// events through while it waits; none of them may start a second run, which
// would stop and delete the services the first one is working on and
// interleave both in the setup log.
namespace gw {

// Whether an install, uninstall or test run is under way.
bool AnyRunUnderWay();

// Marks a run as under way for as long as it lives.
class [[nodiscard]] RunUnderWay {
 public:
  RunUnderWay();
  ~RunUnderWay();
  RunUnderWay(const RunUnderWay&) = delete;
  RunUnderWay& operator=(const RunUnderWay&) = delete;
};

}  // namespace gw
