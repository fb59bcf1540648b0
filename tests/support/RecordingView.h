#pragma once
// The one text view of the tests, fuzz targets and benchmarks: it keeps what
// was written and in which style, so a test can compare a run's whole
// transcript; given the model's core it also notes, for each piece, the
// model's time and how many model calls had been made when it arrived.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/TextView.h"

namespace gw::model {
class ModelCore;
}

namespace gw::testing {

struct StyledRun {
  TextStyle style;
  std::string text;
  bool operator==(const StyledRun& other) const { return style == other.style && text == other.text; }
};

// One AppendText since the last Clear.
struct Append {
  std::string text;
  TextStyle style = TextStyle::Normal;
  std::uint32_t time = 0;   // the model's clock (0 without a core)
  std::size_t calls = 0;    // model calls made before it (0 without a core)
};

class RecordingView : public TextView {
 public:
  RecordingView() = default;
  explicit RecordingView(const model::ModelCore& core) : core_(&core) {}

  void AppendText(const std::string& text) override;
  void SetDefaultStyle(TextStyle style) override { style_ = style; }
  void Clear() override;
  void SetInsertionPointEnd() override {}

  // The plain text, as the log file would hold it (with "\n").
  std::string Text() const;
  // Pieces written in a coloured style, e.g. {Good, "OK\n"}.
  std::vector<StyledRun> ColouredRuns() const;
  // The text as runs of one style each.
  const std::vector<StyledRun>& Runs() const { return runs_; }
  // Each append since the last Clear, in order.
  const std::vector<Append>& Appends() const { return appends_; }
  TextStyle CurrentStyle() const { return style_; }
  // The last piece written (empty, normal style, when none).
  Append LastAppend() const { return appends_.empty() ? Append{} : appends_.back(); }
  // Appends that began with `prefix`.
  std::size_t AppendsStartingWith(const std::string& prefix) const;
  // The model's time of the first append equal to `text` since the last
  // Clear; throws std::logic_error (a failure of the test) when there is none.
  std::uint32_t TimeOf(const std::string& text) const;
  int clears = 0;

 private:
  const model::ModelCore* core_ = nullptr;
  TextStyle style_ = TextStyle::Normal;
  std::vector<StyledRun> runs_;
  std::vector<Append> appends_;
};

const char* StyleName(TextStyle style);

}  // namespace gw::testing
