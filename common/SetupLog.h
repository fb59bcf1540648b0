#pragma once
// Progress goes to a text view and, at once, to the setup log file.
#include <cstdint>
#include <string>

#include "common/TextView.h"

namespace gw {

// System directory + "\LogFiles\Glintwatch\gwsvc.log" (empty when the
// system directory cannot be read).
std::string SetupLogPath();

// Appends the text to the view (if any) and to the setup log, opening and
// closing the file each time so the log is complete at every moment.
void AppendLog(TextView* view, const std::string& text);

// Writes `line` to the setup log (only) once the line the log is on now has
// been ended by a later text: a note that must not split that line.
void AppendLogAfterThisLine(const std::string& line);

// Shows "  **ERROR:  <what>: <system text>" unless no-display is set.
// A code of 0 means the thread's last error at the time of the call.
void ReportSystemError(const char* what, std::uint32_t code);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A step name padded to 35 columns ("%-35s"), never cut.
std::string StepLabel(const std::string& name);

}  // namespace gw
