#include "common/SetupLog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/ExitCodes.h"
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

// The setup runs elevated: a link or a second hard link planted at the
// log's name would have it write into whatever file that names. Only a
// file of its own (or no file yet) is written.
bool IsOwnFileOrMissing(const std::string& path) {
  const PathFacts facts = Os().files.Inspect(path);
  if (!facts.exists) return true;
  return !facts.directory && !facts.reparsePoint && facts.links == 1;
}

// Whether the log's last line has no line end yet (read back from the file,
// which every run shares with whatever wrote before it).
bool LogLineOpen(const std::string& path) {
  if (path.empty() || !IsOwnFileOrMissing(path)) return false;
  std::string contents;
  return ReadWholeFile(Os().files, path, contents) && !contents.empty() && contents.back() != '\n';
}

// Text that came from outside the program (a path, the system's message)
// stays on its one line: control characters are shown as \x and two hex
// digits.
std::string OnOneLine(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      out += Format("\\x%02X", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The system's text without its closing line end; line ends inside it
// become blanks.
std::string SystemTextLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return OnOneLine(text);
}

// `contents` as a new file of its own in the log folder, renamed onto
// `target`: the rename replaces whatever had the name (a link included)
// and never writes into what it pointed at.
bool PutWholeLog(const std::string& folder, const std::string& target, const std::string& contents) {
  FileSystemApi& files = Os().files;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::uint32_t random = 0;
    if (!Os().system.RandomBytes(&random, sizeof random)) return false;
    const std::string temporary = folder + Format("\\~gwlog%08lx.tmp", static_cast<unsigned long>(random));
    std::unique_ptr<FileWriter> writer = files.CreateNew(temporary);
    if (!writer) continue;  // the name is taken: another one
    const bool written = writer->Write(contents.data(), contents.size());
    if (writer->Close() && written && files.RenameOver(temporary, target)) return true;
    files.RemoveFile(temporary);
    return false;
  }
  return false;
}

// Takes a name away without acting on what it may point at: Wine deletes
// (and renames away) the file a symbolic link names rather than the link,
// but a rename onto the name replaces the link itself. So an empty file of
// our own takes the name first, and then that file is removed.
void RemoveLogName(const std::string& folder, const std::string& name) {
  if (!Os().files.Inspect(name).exists) return;
  if (PutWholeLog(folder, name, std::string())) Os().files.RemoveFile(name);
}

// An earlier log one place down: copied whole onto the next name. A name
// that shows as a link or a second hard link is never read; the next name
// then goes too.
void CopyLogDown(const std::string& folder, const std::string& from, const std::string& to) {
  std::string contents;
  if (Os().files.Inspect(from).exists && IsOwnFileOrMissing(from) && ReadWholeFile(Os().files, from, contents)) {
    PutWholeLog(folder, to, contents);
  } else {
    RemoveLogName(folder, to);
  }
}

// The system's text for the error, or what stands for it when it has none.
std::string SystemErrorTextOf(std::uint32_t error) {
  std::string systemText;
  if (!Os().system.SystemErrorText(error, systemText))
    systemText = Format("Unknown error %lu.\n", static_cast<unsigned long>(error));
  return systemText;
}

void LogSystemErrorText(const char* what, std::uint32_t error, const std::string& systemText,
                        const std::string& path) {
  std::string subject = what;
  if (!subject.empty() && subject.back() == '.') subject.pop_back();
  std::string line = "ERROR - " + OnOneLine(subject) + ": " + SystemTextLine(systemText) +
                     Format(" (error %lu", static_cast<unsigned long>(error));
  if (!path.empty()) line += ", \"" + OnOneLine(path) + "\"";
  LogOnOwnLine(line + ")");
}

// A note waiting for the end of the log's current line.
std::string heldNote;

}  // namespace

std::string SetupLogPath() {
  std::string directory = Os().system.SystemDirectory();
  if (directory.empty()) return {};
  return directory + "\\LogFiles\\Glintwatch\\gwsvc.log";
}

std::string EarlierSetupLogPath(int n) {
  std::string directory = Os().system.SystemDirectory();
  if (directory.empty()) return {};
  return directory + Format("\\LogFiles\\Glintwatch\\gwsvc.%d.log", n);
}

void RestartSetupLog() {
  const std::string folder = EnsureLogFolder();
  if (folder.empty()) return;
  // Oldest first: each name is replaced by the one before it, and only then
  // does that one get its own replacement.
  for (int n = kKeptSetupLogs - 2; n >= 1; --n) CopyLogDown(folder, EarlierSetupLogPath(n), EarlierSetupLogPath(n + 1));
  const std::string current = folder + "\\gwsvc.log";
  CopyLogDown(folder, current, EarlierSetupLogPath(1));
  // A log that cannot be replaced (held open by a reader that does not share
  // its deletion) is continued, when it is a file of its own.
  PutWholeLog(folder, current, std::string());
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
  if (!folder.empty()) {
    const std::string path = folder + "\\gwsvc.log";
    if (IsOwnFileOrMissing(path)) Os().files.AppendToFile(path, ToTextMode(toFile));
  }
  system.SetLastError(lastError);
}

void AppendLogAfterThisLine(const std::string& line) { heldNote += line; }

void LogOnOwnLine(const std::string& text) {
  // The look at the log's last line must not change the last error either.
  SystemApi& system = Os().system;
  const std::uint32_t lastError = system.LastError();
  std::string lines = LogLineOpen(SetupLogPath()) ? "\n" + text : text;
  system.SetLastError(lastError);
  if (lines.empty() || lines.back() != '\n') lines += '\n';
  AppendLog(nullptr, lines);
}

void ReportSystemError(const char* what, std::uint32_t code) { ReportSystemError(what, code, std::string()); }

void LogSystemError(const char* what, std::uint32_t code, const std::string& path) {
  const std::uint32_t error = code != 0 ? code : Os().system.LastError();
  LogSystemErrorText(what, error, SystemErrorTextOf(error), path);
}

void ReportSystemError(const char* what, std::uint32_t code, const std::string& path) {
  const std::uint32_t error = code != 0 ? code : Os().system.LastError();
  const std::string systemText = SystemErrorTextOf(error);
  // The log first: a box nobody answers must not keep the cause from it.
  LogSystemErrorText(what, error, systemText, path);

  if (Options().noDisplay) return;
  char message[1024];
  std::snprintf(message, sizeof message, "  **ERROR:  %s: %s", what, systemText.c_str());
  ShowMessage(message);
}

void LogRunEnd(int exitCode) { LogRunEnd(exitCode, ExitCodeMeaning(exitCode)); }

void LogRunEnd(int exitCode, const std::string& reason) {
  LogOnOwnLine(Format("Setup ended with exit code %d (%s); command line: %s", exitCode, reason.c_str(),
                       OnOneLine(Options().commandLine).c_str()));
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
