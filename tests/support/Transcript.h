#pragma once
// Pieces of a run's transcript as tests compare them: step labels, coloured
// results, and the page's text as the setup log stores it.
#include <string>
#include <vector>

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

// The setup log (CR LF) without the lines of the system errors reported on
// the way, which the log alone holds: "ERROR - ... (error n...)" lines where
// the page's text `page` (also CR LF) has none, each with the line end put
// before it when it followed an open line. Each one taken out goes to
// `reports`.
inline std::string WithoutReportedErrors(const std::string& log, const std::string& page,
                                         std::vector<std::string>* reports = nullptr) {
  const auto startsAt = [](const std::string& text, std::size_t at, const std::string& piece) {
    return text.compare(at, piece.size(), piece) == 0;
  };
  std::string kept;
  std::size_t p = 0;  // where the page goes on
  for (std::size_t l = 0; l < log.size();) {
    // A line the log alone has ends an open line of the page's with a line
    // break of its own; the page's next line break then follows it.
    bool afterOpenLine = false;
    if (startsAt(log, l, "\r\nERROR - ")) {
      const std::size_t lineEnd = log.find("\r\n", l + 2);
      afterOpenLine = !startsAt(page, p, "\r\n") ||
                      (lineEnd != std::string::npos && startsAt(log, lineEnd + 2, "\r\n") && !startsAt(page, p + 2, "\r\n"));
    }
    const std::size_t start = afterOpenLine ? l + 2 : l;
    if (startsAt(log, start, "ERROR - ")) {
      const std::size_t end = log.find("\r\n", start);
      const std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
      if (line.find(" (error ") != std::string::npos && !startsAt(page, p, line)) {
        if (reports != nullptr) reports->push_back(line);
        l = start + line.size();
        continue;
      }
    }
    if (p < page.size() && page[p] == log[l]) ++p;
    kept += log[l++];
  }
  return kept;
}

// The setup log's closing line, as the page's text would hold it.
inline std::string ClosingLine(int exitCode, const std::string& meaning, const std::string& commandLine) {
  return "Setup ended with exit code " + std::to_string(exitCode) + " (" + meaning + "); command line: " +
         commandLine + "\n";
}

inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

inline bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

}  // namespace gw::testing
