#pragma once
// What a run writes for its reader, on the page's text view and in the setup
// log at once: a step's label, its text, and its result word in a colour.
#include <string>

#include "common/TextView.h"

namespace gw {

class Transcript {
 public:
  explicit Transcript(TextView& view) : view_(view) {}

  TextView& View() const { return view_; }

  // Empties the view for a new run, in the normal style.
  void Restart();
  // A step name padded to 35 columns, with no line end: its result follows.
  void Label(const std::string& name);
  // Text in the style the transcript is in (normally the normal one).
  void Text(const std::string& text);
  // A line for the setup log alone.
  static void LogOnly(const std::string& text);
  // A result word in `style`; what follows is written in `leave`. A run that
  // stops on a result leaves its colour set.
  void Result(TextStyle style, const std::string& word, TextStyle leave = TextStyle::Normal);
  void Ok() { Result(TextStyle::Good, "OK\n"); }
  void Error() { Result(TextStyle::Bad, "ERROR\n"); }
  // What follows is written in `style`.
  void Leave(TextStyle style);

 private:
  TextView& view_;
};

}  // namespace gw
