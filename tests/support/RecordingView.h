#pragma once
// A text view that keeps what was written and in which style, so a test can
// compare a run's whole transcript.
#include <string>
#include <vector>

#include "common/TextView.h"

namespace gw::testing {

struct StyledRun {
  TextStyle style;
  std::string text;
  bool operator==(const StyledRun& other) const { return style == other.style && text == other.text; }
};

class RecordingView : public TextView {
 public:
  void AppendText(const std::string& text) override;
  void SetDefaultStyle(TextStyle style) override { style_ = style; }
  void Clear() override {
    runs_.clear();
    ++clears;
  }
  void SetInsertionPointEnd() override {}

  // The plain text, as the log file would hold it (with "\n").
  std::string Text() const;
  // Pieces written in a coloured style, e.g. {Good, "OK\n"}.
  std::vector<StyledRun> ColouredRuns() const;
  const std::vector<StyledRun>& Runs() const { return runs_; }
  TextStyle CurrentStyle() const { return style_; }
  int clears = 0;

 private:
  TextStyle style_ = TextStyle::Normal;
  std::vector<StyledRun> runs_;
};

const char* StyleName(TextStyle style);

}  // namespace gw::testing
