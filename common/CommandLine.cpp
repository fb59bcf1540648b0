#include "common/CommandLine.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/msgout.h>

#include "common/ExitCodes.h"
#include "common/Messages.h"
#include "common/SetupLog.h"
#include "common/SetupOptions.h"
#include "platform/Platform.h"

namespace gw {

wxCmdLineParser* parsedCommandLine = nullptr;

namespace {

// The order is the order of the usage text.
const wxCmdLineEntryDesc OptionTable[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "Display this help message", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, "v", "verbose", "Display normal messages to the console", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "vv", "vverbose", "Display detailed messages to the console", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "vvv", "vvverbose", "Display detailed and debug level messages to the console",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "i", "install", "Install the Glintwatch services", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "no-uninstall", "Do not register gwsvc with Windows for un-installing",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "uninstaller-path", "Copy and register the un-installer at the given location",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "install-dlls", "Install the Glintwatch DLLs at the given location",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "install-nooverwrite", "Do not install the files if the 'gw' directory already exists",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "u", "uninstall", "Uninstall the Glintwatch services", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "no-prompts", "Do not prompt user for anything (Must be used with -i or -u)",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "no-display",
     "Do not display anything on screen except for errors (Must be used with -i or -u)", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "skip-tests", "Do not test the services after installing", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "no-errors-gwa", "Do not display errors regarding the installation of GlntWchA",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "i-accept-the-gw-eula", "I Accept the Glintwatch EULA", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "e", "eula", "Display the Glintwatch EULA", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

// The arguments are bytes of the ANSI code page. They pass through the
// toolkit's parser one byte to one character and come back unchanged, in
// every locale and code page.
std::string Narrow(const wxString& text) { return std::string(text.mb_str(wxConvISO8859_1)); }

std::wstring Widen(const char* bytes) { return wxString(bytes, wxConvISO8859_1).ToStdWstring(); }

// Owns the wide copies of the arguments that the parser is built over.
class WideArguments {
 public:
  WideArguments(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) texts_.push_back(Widen(argv[i]));
    for (std::wstring& text : texts_) pointers_.push_back(&text[0]);
    pointers_.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(texts_.size()); }
  wxChar** Pointers() { return pointers_.data(); }

 private:
  std::vector<std::wstring> texts_;
  std::vector<wxChar*> pointers_;
};

void ResetCommandLine() {
  delete parsedCommandLine;
  parsedCommandLine = nullptr;
}

// One argument as a command line would hold it.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

void MakeParser(int argc, char** argv) {
  ResetCommandLine();
  std::string line;
  for (int i = 0; i < argc; ++i) line += (i == 0 ? "" : " ") + Quoted(argv[i]);
  Options().commandLine = line;
  WideArguments wide(argc, argv);
  parsedCommandLine = new wxCmdLineParser(OptionTable, wide.Count(), wide.Pointers());
}

// The toolkit's usage text, shown as a box as a windowed program shows it.
void ShowUsage(wxCmdLineParser& parser) {
  wxAppConsole* app = wxAppConsole::GetInstance();
  wxString caption = app != nullptr ? app->GetAppDisplayName() : wxString("gwsvc");
  Os().ui.ShowBox(Narrow(parser.GetUsageString()), Narrow(caption), kBoxOk | kBoxCentre);
}

// How a refused command line ends: with boxes, or, when --no-display is
// among the arguments, with no box at all (an unattended run has nobody to
// answer one, and a hidden box would hold the caller until its time-out).
struct Refusal {
  bool unattended = false;
  UnattendedRefusal refuse = nullptr;
};

Refusal RefusalFor(int argc, char** argv, UnattendedRefusal refuse) {
  Refusal refusal;
  refusal.refuse = refuse;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--no-display") == 0) refusal.unattended = true;
  return refusal;
}

// `parserWords`: what the toolkit's parser said of the faulty argument;
// `error`: the program's own message (empty for help). With boxes, the
// usage text is shown when `usage` is set; without, it is always written.
[[noreturn]] void Refuse(const Refusal& refusal, const std::string& parserWords, const std::string& error,
                         bool usage) {
  if (!refusal.unattended) {
    if (!error.empty()) ShowMessageAlways(error);
    if (usage) ShowUsage(*parsedCommandLine);
    ResetCommandLine();
    EndProcess(kExitUsage);
  }
  std::string text = parserWords + error;
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += Narrow(parsedCommandLine->GetUsageString());
  ResetCommandLine();
  if (refusal.refuse != nullptr) refusal.refuse(text);
  RefuseWithoutDisplay(text);
}

[[noreturn]] void EndWithUsage(const Refusal& refusal, const std::string& parserWords = {}, bool faulty = true) {
  Refuse(refusal, parserWords, faulty ? "  **ERROR: Error in command-line option specified.\n" : "", true);
}

// The parser's own words about a faulty argument, kept for the log rather
// than shown.
class CaughtOutput : public wxMessageOutput {
 public:
  void Output(const wxString& text) override { caught += Narrow(text); }
  std::string caught;
};

// "--" followed by a character that cannot start an option name ("--=x",
// "-- x"): the toolkit's parser takes it apart with an empty name and fails
// inside itself, so it is refused as a faulty argument before parsing.
bool IsNamelessLongOption(const char* argument) {
  if (std::strncmp(argument, "--", 2) != 0 || argument[2] == '\0') return false;
  const unsigned char first = static_cast<unsigned char>(argument[2]);
  return !(std::isalnum(first) || first == '_' || first == '-' || first == '?');
}

}  // namespace

bool CommandLineHas(const char* name) { return parsedCommandLine != nullptr && parsedCommandLine->Found(name); }

bool CommandLineValue(const char* name, std::string& value) {
  wxString found;
  if (parsedCommandLine == nullptr || !parsedCommandLine->Found(name, &found)) return false;
  value = Narrow(found);
  return true;
}

void RefuseWithoutDisplay(const std::string& text) {
  std::string shown = text;
  if (!shown.empty() && shown.back() != '\n') shown += '\n';
  LogOnOwnLine(shown);
  std::string console;
  for (char c : shown) {
    if (c == '\n') console += '\r';
    console += c;
  }
  Os().system.WriteToParentConsole(console);
  EndProcess(kExitUsage);
}

void ParseCommandLine(int argc, char** argv, UnattendedRefusal refuse) {
  MakeParser(argc, argv);
  const Refusal refusal = RefusalFor(argc, argv, refuse);
  for (int i = 1; i < argc; ++i) {
    if (IsNamelessLongOption(argv[i])) EndWithUsage(refusal);
  }
  CaughtOutput caught;
  wxMessageOutput* shown = refusal.unattended ? wxMessageOutput::Set(&caught) : nullptr;
  const int result = parsedCommandLine->Parse(false);
  if (refusal.unattended) wxMessageOutput::Set(shown);
  switch (result) {
    case -1:  // help
      EndWithUsage(refusal, {}, false);
    case 0:
      return;
    default:
      // The parser has already named the faulty argument in its own words.
      EndWithUsage(refusal, caught.caught);
  }
}

void ReadOptions(int argc, char** argv, UnattendedRefusal refuse) {
  ParseCommandLine(argc, argv, refuse);
  if (argc <= 1) return;
  const Refusal refusal = RefusalFor(argc, argv, refuse);

  SetupOptions& options = Options();
  options.install = CommandLineHas("i");
  options.uninstall = CommandLineHas("u");
  options.installMode = options.install || !options.uninstall;
  const bool installOrUninstall = options.install || options.uninstall;
  if (CommandLineHas("no-prompts")) {
    if (!installOrUninstall) {
      Refuse(refusal, {},
             "  **ERROR:  You must specify install or un-install when using the no-prompts command-line switch.",
             false);
    }
    options.noPrompts = true;
  }
  if (CommandLineHas("no-display")) {
    if (!installOrUninstall) {
      Refuse(refusal, {},
             "  **ERROR:  You must specify install or un-install when using the no-display command-line switch.",
             false);
    }
    options.noDisplay = true;
    options.noPrompts = true;
  }
  if (CommandLineHas("skip-tests")) options.skipTests = true;
  if (CommandLineHas("no-errors-gwa")) options.noErrorsA = true;
  std::string dllPath;
  if (CommandLineValue("install-dlls", dllPath)) {
    options.dllPath = dllPath;
    options.installDlls = true;
  }
  if (CommandLineHas("install-nooverwrite")) options.installNoOverwrite = true;
  options.acceptedEula = CommandLineHas("i-accept-the-gw-eula");
  options.noUninstall = CommandLineHas("no-uninstall");
  std::string uninstallerPath;
  if (CommandLineValue("uninstaller-path", uninstallerPath)) options.uninstallerPathOption = uninstallerPath;
}

void ReadProgramOptions(const std::vector<std::wstring>& arguments, UnattendedRefusal refuse) {
  std::vector<std::string> ansi(arguments.size());
  bool representable = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (Os().system.WideToAnsi(arguments[i], ansi[i])) continue;
    // The program's own name is never used as a path; any other argument
    // read as something else would be a different path or option.
    if (i == 0) {
      ansi[i] = "gwsvc";
    } else {
      representable = false;
    }
  }
  std::vector<char*> argv;
  for (std::string& argument : ansi) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  const int argc = static_cast<int>(ansi.size());
  if (!representable) {
    MakeParser(argc, argv.data());
    EndWithUsage(RefusalFor(argc, argv.data(), refuse));
  }
  ReadOptions(argc, argv.data(), refuse);
}

}  // namespace gw
