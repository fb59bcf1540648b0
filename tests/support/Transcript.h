#pragma once
// Pieces of a run's transcript as tests compare them: step labels, coloured
// results, and the page's text as the setup log stores it.
#include <string>

#include "tests/support/RecordingView.h"

namespace gw::testing {

constexpr const char* kSetupLogPath = "C:\\windows\\system32\\LogFiles\\Glintwatch\\gwsvc.log";

// A step name as the page shows it: padded with blanks to 35 columns.
inline std::string Pad(const std::string& name) {
  std::string padded = name;
  if (padded.size() < 35) padded.append(35 - padded.size(), ' ');
  return padded;
}

inline StyledRun Good(const std::string& text) { return {TextStyle::Good, text}; }
inline StyledRun Bad(const std::string& text) { return {TextStyle::Bad, text}; }

// A page's text as the setup log stores it (CR LF line ends).
inline std::string AsLog(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

inline bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

}  // namespace gw::testing
