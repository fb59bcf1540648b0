#include "common/SetupLog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/Messages.h"
#include "common/SetupOptions.h"
#include "platform/Platform.h"

namespace gw {

namespace {

// The log is a text-mode file on Windows: every "\n" is stored as CR LF.
std::string ToTextMode(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// System directory + "\LogFiles\Glintwatch", creating the two folders on
// demand. Whether a folder could be made is not examined: opening the file
// decides whether the line reaches the disk.
std::string EnsureLogFolder() {
  FileSystemApi& files = Os().files;
  std::string folder = Os().system.SystemDirectory();
  if (folder.empty()) return {};
  for (const char* level : {"\\LogFiles", "\\Glintwatch"}) {
    folder += level;
    if (!files.DirExists(folder)) files.MakeDir(folder);
  }
  return folder;
}

// A note waiting for the end of the log's current line.
std::string heldNote;

}  // namespace

std::string SetupLogPath() {
  std::string directory = Os().system.SystemDirectory();
  if (directory.empty()) return {};
  return directory + "\\LogFiles\\Glintwatch\\gwsvc.log";
}

void AppendLog(TextView* view, const std::string& text) {
  if (view != nullptr) view->AppendText(text);
  // Callers often report the last error right after writing their result
  // word; the file work here must not change it.
  SystemApi& system = Os().system;
  const std::uint32_t lastError = system.LastError();
  std::string folder = EnsureLogFolder();
  // Opened, written, flushed and closed each time: a later fatal step still
  // leaves a complete log behind.
  std::string toFile = text;
  const std::size_t lineEnd = text.find('\n');
  if (!heldNote.empty() && lineEnd != std::string::npos) {
    toFile.insert(lineEnd + 1, heldNote);
    heldNote.clear();
  }
  if (!folder.empty()) Os().files.AppendToFile(folder + "\\gwsvc.log", ToTextMode(toFile));
  system.SetLastError(lastError);
}

void AppendLogAfterThisLine(const std::string& line) { heldNote += line; }

void ReportSystemError(const char* what, std::uint32_t code) {
  if (Options().noDisplay) return;
  SystemApi& system = Os().system;
  const std::uint32_t error = code != 0 ? code : system.LastError();
  std::string systemText;
  if (!system.SystemErrorText(error, systemText)) systemText = Format("Unknown error %lu.\n", static_cast<unsigned long>(error));
  char message[1024];
  std::snprintf(message, sizeof message, "  **ERROR:  %s: %s", what, systemText.c_str());
  ShowMessage(message);
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<std::size_t>(length));
  }
  va_end(args);
  return text;
}

std::string StepLabel(const std::string& name) { return Format("%-35s", name.c_str()); }

}  // namespace gw
