#pragma once
// The command line: the option table, parsing, and the settings read from it.
#include <string>
#include <vector>

class wxCmdLineParser;

namespace gw {

// The parsed command line, kept for the whole run (null before parsing). It
// belongs to the innermost SettingsScope, which frees it.
extern wxCmdLineParser* parsedCommandLine;

// Found(name) of the parsed command line; every switch counts as absent
// when there is no parser.
bool CommandLineHas(const char* name);
// Found(name, value) for an option's text value.
bool CommandLineValue(const char* name, std::string& value);

// Ends a run whose command line cannot be run (or that asked for help) while
// --no-display is among its arguments: nothing may be shown, so `text` (the
// parser's own words, the error and the usage text, or the usage text alone)
// is for the setup log and the console. Never returns; exit code 2.
using UnattendedRefusal = void (*)(const std::string& text);

// Writes `text` on a line of its own to the setup log as it is and to the
// console of whoever started the program, and ends with exit code 2: the
// refusal when the caller has none of its own.
[[noreturn]] void RefuseWithoutDisplay(const std::string& text);

// Builds parsedCommandLine over the option table and parses it. Returns only
// when the command line is good; otherwise shows the usage (and the error box)
// and ends the process with exit code 2. With --no-display among the
// arguments no box is shown: `refuse` (or RefuseWithoutDisplay) gets the text.
void ParseCommandLine(int argc, char** argv, UnattendedRefusal refuse = nullptr);

// ParseCommandLine, then fills Options() and checks the display options
// (their refusal goes the same way).
void ReadOptions(int argc, char** argv, UnattendedRefusal refuse = nullptr);

// The program's arguments as the toolkit holds them (wide, the program's
// name first), taken into the ANSI code page as Windows' own main would give
// them, then ReadOptions. An argument that the code page cannot hold exactly
// is a faulty command line (error box, usage, exit code 2), never read as a
// different path.
void ReadProgramOptions(const std::vector<std::wstring>& arguments, UnattendedRefusal refuse = nullptr);

}  // namespace gw
