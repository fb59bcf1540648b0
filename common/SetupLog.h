#pragma once
// Progress goes to a text view and, at once, to the setup log file.
#include <cstdint>
#include <string>

#include "common/TextView.h"

namespace gw {

// Logs kept: this run's gwsvc.log and the earlier runs' gwsvc.1.log (the run
// before) to gwsvc.4.log (the oldest), so that a retry keeps the failed
// run's log for support.
constexpr int kKeptSetupLogs = 5;

// System directory + "\LogFiles\Glintwatch\gwsvc.log" (empty when the
// system directory cannot be read).
std::string SetupLogPath();
// gwsvc.<n>.log beside it: the log of the n-th run before this one.
std::string EarlierSetupLogPath(int n);

// Starts this run's log: each earlier log moves one place down (the oldest
// goes), gwsvc.log becomes gwsvc.1.log and a new, empty gwsvc.log takes the
// name. Every log is written whole to a new file (CREATE_NEW) and renamed
// onto its name, and a name goes only once a file of our own has taken it:
// a link planted at any of the names is replaced, never written, removed or
// renamed through, and one that shows as a link is never read.
void RestartSetupLog();

// Appends the text to the view (if any) and to the setup log, opening and
// closing the file each time so the log is complete at every moment. The
// file is left alone when its name is a link (reparse point), a folder or a
// file with more than one hard link: the view still gets the text.
void AppendLog(TextView* view, const std::string& text);

// Writes `line` to the setup log (only) once the line the log is on now has
// been ended by a later text: a note that must not split that line.
void AppendLogAfterThisLine(const std::string& line);

// Text for the log alone that starts on a line of its own (after a line
// end when the log's last line is still open) and ends with a line end.
void LogOnOwnLine(const std::string& text);

// Shows "  **ERROR:  <what>: <system text>" unless no-display is set, and in
// every mode writes it to the log as one line of its own:
// "ERROR - <what>: <system text> (error <code>)", with the path concerned
// after the code when one is given. A code of 0 means the thread's last
// error at the time of the call.
void ReportSystemError(const char* what, std::uint32_t code);
void ReportSystemError(const char* what, std::uint32_t code, const std::string& path);
// The same line in the log alone, for a failure whose box says something of
// its own (or that has none).
void LogSystemError(const char* what, std::uint32_t code, const std::string& path = {});

// The log's closing line, on a line of its own: the exit code, what it
// means (or `reason`) and the command line the run was started with.
void LogRunEnd(int exitCode);
void LogRunEnd(int exitCode, const std::string& reason);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A step name padded to 35 columns ("%-35s"), never cut.
std::string StepLabel(const std::string& name);

}  // namespace gw
