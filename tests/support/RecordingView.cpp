/*
 * Keeps two records of everything written. The runs merge consecutive appends made in the same
 * style into one piece, while the appends keep each call on its own, stamped with the model's time
 * and call count when a core is attached. Clear empties both and counts how often it ran; the
 * queries only read these records.
 */
#include "tests/support/RecordingView.h"

#include <ostream>
#include <stdexcept>
#include <utility>

#include "platform/model/ModelCore.h"

namespace gw::testing {

void RecordingView::AppendText(const std::string& text) {
  // For example, "OK" then "\n" in Good make one run {Good, "OK\n"} but two appends.
  if (!runs_.empty() && runs_.back().style == style_) {
    runs_.back().text += text;
  } else {
    runs_.push_back({style_, text});
  }
  Append append{text, style_};
  // Without a core, time and calls stay 0.
  if (core_ != nullptr) {
    append.time = core_->Now();
    append.calls = core_->calls.size();
  }
  appends_.push_back(std::move(append));
}

void RecordingView::Clear() {
  runs_.clear();
  appends_.clear();
  ++clears;
}

std::string RecordingView::Text() const {
  std::string text;
  for (const auto& run : runs_) text += run.text;
  return text;
}

std::vector<StyledRun> RecordingView::ColouredRuns() const {
  std::vector<StyledRun> coloured;
  for (const auto& run : runs_)
    if (run.style != TextStyle::Normal) coloured.push_back(run);
  return coloured;
}

std::size_t RecordingView::AppendsStartingWith(const std::string& prefix) const {
  std::size_t n = 0;
  for (const Append& append : appends_)
    if (append.text.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

std::uint32_t RecordingView::TimeOf(const std::string& text) const {
  for (const Append& append : appends_)
    if (append.text == text) return append.time;
  // Only the first equal append counts; throwing turns a missing piece into a failed test.
  throw std::logic_error("never written: \"" + text + "\"");
}

const char* StyleName(TextStyle style) {
  switch (style) {
    case TextStyle::Normal: return "normal";
    case TextStyle::Good: return "good";
    case TextStyle::Bad: return "bad";
    case TextStyle::Note: return "note";
  }
  // A value outside the four enumerators falls through to "?".
  return "?";
}

}  // namespace gw::testing

namespace gw {
// Lets gtest print styled runs readably.
void PrintTo(const testing::StyledRun& run, std::ostream* os) {
  *os << testing::StyleName(run.style) << ":\"" << run.text << "\"";
}
}  // namespace gw
