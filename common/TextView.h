#pragma once
// Where a run's progress is shown: the text view of a page or dialog.
#include <string>

namespace gw {

enum class TextStyle {
  Normal,  // black
  Good,    // green
  Bad,     // red
  Note,    // blue
};

class TextView {
 public:
  virtual ~TextView() = default;
  // Appends at the end in the current default style and scrolls to it.
  virtual void AppendText(const std::string& text) = 0;
  virtual void SetDefaultStyle(TextStyle style) = 0;
  virtual void Clear() = 0;
  virtual void SetInsertionPointEnd() = 0;
};

}  // namespace gw
