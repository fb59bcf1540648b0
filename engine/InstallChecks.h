#pragma once
// What an install can check before it changes anything, so that a
// re-install that cannot finish leaves the working suite alone, and the
// lines and boxes of the GlntWchA file steps, written alike whether the
// failure is met here or at the step's usual place.
#include <string>
#include <utility>

#include "common/Transcript.h"
#include "engine/RunContext.h"

namespace gw {

constexpr const char* kExtractServiceStep = "Extracting GlntWchA service";
constexpr const char* kVerifyServiceStep = "Verifying service authenticity";

// The new GlntWchA.exe, unpacked and checked beside the old one. The file
// goes when the run ends before it was taken to its place.
class StagedServiceA {
 public:
  StagedServiceA() = default;
  explicit StagedServiceA(std::string path) : path_(std::move(path)) {}
  StagedServiceA(StagedServiceA&& other) noexcept : path_(other.Take()) {}
  StagedServiceA& operator=(StagedServiceA&&) = delete;
  StagedServiceA(const StagedServiceA&) = delete;
  StagedServiceA& operator=(const StagedServiceA&) = delete;
  ~StagedServiceA();

  bool Ready() const { return !path_.empty(); }
  // The file's path for whoever puts it in place; it is theirs from now on.
  std::string Take() {
    std::string path;
    path.swap(path_);
    return path;
  }

 private:
  std::string path_;
};

// The game folder for the client files (a failure ends the run with exit
// code 6, as the client file steps would), and the new GlntWchA.exe,
// unpacked beside the old one and its signature checked while the old suite
// still runs. Not Ready() when the run stops here (the new service is not
// good).
StagedServiceA CheckBeforeChanging(RunContext& run);

// The extraction failed: the line stays open in the colour of its missing
// result, and the box says so. The run stops here.
void ReportUnpackingFailed(Transcript& out);
// The file failed its check: "ERROR" on the open line, and the box. The run
// stops here.
void ReportAuthenticityFailed(Transcript& out);

}  // namespace gw
