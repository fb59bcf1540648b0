#include "tests/support/RecordingView.h"

#include <ostream>

namespace gw::testing {

void RecordingView::AppendText(const std::string& text) {
  if (!runs_.empty() && runs_.back().style == style_) {
    runs_.back().text += text;
  } else {
    runs_.push_back({style_, text});
  }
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

const char* StyleName(TextStyle style) {
  switch (style) {
    case TextStyle::Normal: return "normal";
    case TextStyle::Good: return "good";
    case TextStyle::Bad: return "bad";
    case TextStyle::Note: return "note";
  }
  return "?";
}

}  // namespace gw::testing

namespace gw {
// Lets gtest print styled runs readably.
void PrintTo(const testing::StyledRun& run, std::ostream* os) {
  *os << testing::StyleName(run.style) << ":\"" << run.text << "\"";
}
}  // namespace gw
