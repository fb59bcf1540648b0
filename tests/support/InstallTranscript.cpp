/*
 * Builds the expected text of an install from the transcript file, which is read once and kept in
 * memory. InstallTranscript walks every kept line and fills three placeholders: a line equal to
 * the un-installer marker becomes the given line or vanishes, a line led by the DLL marker keeps
 * its rest only when DLLs are wanted, and any other line gets the search result put in. The other
 * functions cut slices that start at the first line beginning with a given prefix and keep
 * placeholders as written. A missing file or prefix aborts the program.
 */
#include "tests/support/InstallTranscript.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace gw::testing {

namespace {

constexpr const char* kSearchResult = "{search result}";
constexpr const char* kUninstallerLine = "{un-installer line}";
constexpr const char* kWithDlls = "{with DLLs}";

// A text shorter than `head` never matches, since compare then sees fewer characters than `head`
// holds.
bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// The transcript's lines without their line ends; read once. A missing file
// ends the test program: every expectation built from it would be wrong.
const std::vector<std::string>& Lines() {
  // The lambda runs on the first call only, through function-local static initialisation; binary
  // mode keeps any carriage return inside the line.
  static const std::vector<std::string> lines = [] {
    std::ifstream file(GW_INSTALL_TRANSCRIPT_FILE, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "cannot read the expected install transcript %s\n", GW_INSTALL_TRANSCRIPT_FILE);
      std::abort();
    }
    std::vector<std::string> kept;
    std::string line;
    while (std::getline(file, line)) {
      // Only lines starting with "# " are dropped; a line such as "#x" stays.
      if (!StartsWith(line, "# ")) kept.push_back(line);
    }
    return kept;
  }();
  return lines;
}

// The first matching line wins.
std::size_t IndexOf(const std::string& first) {
  const auto& lines = Lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (StartsWith(lines[i], first)) return i;
  }
  std::fprintf(stderr, "no line starting with \"%s\" in %s\n", first.c_str(), GW_INSTALL_TRANSCRIPT_FILE);
  std::abort();
}

std::string Replaced(std::string text, const std::string& placeholder, const std::string& value) {
  const std::size_t at = text.find(placeholder);
  // Only the first occurrence is replaced.
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

std::string WithoutLastLineEnd(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::string InstallTranscript(const std::string& searchResult, bool withDlls, const std::string& uninstallerLine) {
  std::string text;
  for (const auto& line : Lines()) {
    if (line == kUninstallerLine) {
      // An empty un-installer line drops the marker line entirely rather than leaving a blank one.
      if (!uninstallerLine.empty()) text += uninstallerLine + "\n";
    } else if (StartsWith(line, kWithDlls)) {
      // For example, "{with DLLs}X" yields "X" when withDlls is true and nothing otherwise.
      if (withDlls) text += line.substr(std::string(kWithDlls).size()) + "\n";
    } else {
      text += Replaced(line, kSearchResult, searchResult) + "\n";
    }
  }
  // Every line got "\n", so only the final one goes; an empty file gives "".
  return WithoutLastLineEnd(text);
}

std::string InstallTranscriptLines(const std::string& first, int count) {
  const auto& lines = Lines();
  std::string text;
  // A count of zero or less gives an empty string; the slice also stops at the file's end.
  for (std::size_t i = IndexOf(first); i < lines.size() && count > 0; ++i, --count) text += lines[i] + "\n";
  return text;
}

std::string InstallSearchLine(const std::string& searchResult) {
  return Replaced(InstallTranscriptLines("Searching for GlntWchA", 1), kSearchResult, searchResult);
}

std::string InstallTranscriptTail(const std::string& first) {
  const auto& lines = Lines();
  std::string text;
  for (std::size_t i = IndexOf(first); i < lines.size(); ++i) text += lines[i] + "\n";
  return WithoutLastLineEnd(text);
}

}  // namespace gw::testing
