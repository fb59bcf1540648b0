/*
 * Sends each transcript write through AppendLog, so the view and the setup log receive the same
 * text. The view's colour is changed only around result words.
 */
#include "common/Transcript.h"

#include "common/SetupLog.h"

namespace gw {

void Transcript::Restart() {
  view_.Clear();
  view_.SetDefaultStyle(TextStyle::Normal);
}

void Transcript::Label(const std::string& name) { AppendLog(&view_, StepLabel(name)); }

void Transcript::Text(const std::string& text) { AppendLog(&view_, text); }

void Transcript::LogOnly(const std::string& text) { AppendLog(nullptr, text); }

void Transcript::Result(TextStyle style, const std::string& word, TextStyle leave) {
  // Only the word takes the colour: the view is switched to `leave` straight after, and the log
  // gets the plain word.
  view_.SetDefaultStyle(style);
  AppendLog(&view_, word);
  view_.SetDefaultStyle(leave);
}

void Transcript::Leave(TextStyle style) { view_.SetDefaultStyle(style); }

}  // namespace gw
