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

// Builds parsedCommandLine over the option table and parses it. Returns only
// when the command line is good; otherwise shows the usage (and the error box)
// and ends the process with exit code 2.
void ParseCommandLine(int argc, char** argv);

// ParseCommandLine, then fills Options() and checks the display options.
void ReadOptions(int argc, char** argv);

// The program's arguments as the toolkit holds them (wide, the program's
// name first), taken into the ANSI code page as Windows' own main would give
// them, then ReadOptions. An argument that the code page cannot hold exactly
// is a faulty command line (error box, usage, exit code 2), never read as a
// different path.
void ReadProgramOptions(const std::vector<std::wstring>& arguments);

}  // namespace gw
