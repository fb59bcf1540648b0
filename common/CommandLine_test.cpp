/*
 * Tests reading the command line against the platform model. Help and faulty arguments end with
 * exit code 2: attended runs show boxes, while runs with --no-display write the refusal to the
 * setup log and the parent console instead. Good command lines are checked through the options
 * they set and through CommandLineHas and CommandLineValue. A parameterised suite passes wide
 * arguments through ReadProgramOptions under several code pages and checks which ones become bytes
 * and which are refused.
 */
#include "common/CommandLine.h"

#include <optional>
#include <string>

#include "common/ExitCodes.h"
#include "common/SetupLog.h"
#include "tests/support/ModelTest.h"
#include "tests/support/Transcript.h"

namespace gw::testing {
namespace {

class CommandLineTest : public ModelTest {};

TEST_F(CommandLineTest, NoArgumentsKeepsEveryDefault) {
  UseCommandLine({});
  EXPECT_FALSE(options.noPrompts || options.noDisplay || options.noErrorsA || options.installDlls ||
               options.installNoOverwrite || options.skipTests);
  EXPECT_TRUE(os.ui.boxes.empty());
  EXPECT_FALSE(CommandLineHas("i"));
}

// Help ends through EndWithUsage with faulty set to false, so no error box is shown, only the
// usage box, and the parser is freed before the process ends.
TEST_F(CommandLineTest, HelpShowsUsageAndEndsWithTwo) {
  for (const char* help : {"-h", "--help"}) {
    os.ui.boxes.clear();
    EXPECT_EQ(kExitUsage, ExitCodeOf([&] { UseCommandLine({help}); })) << help;
    ASSERT_EQ(1u, os.ui.boxes.size()) << help;
    const std::string& usage = os.ui.boxes[0].text;
    // The usage lists the whole table in its order, with the descriptions.
    const char* descriptions[] = {
        "Display this help message",
        "Display normal messages to the console",
        "Display detailed messages to the console",
        "Display detailed and debug level messages to the console",
        "Install the Glintwatch services",
        "Do not register gwsvc with Windows for un-installing",
        "Copy and register the un-installer at the given location",
        "Install the Glintwatch DLLs at the given location",
        "Do not install the files if the 'gw' directory already exists",
        "Uninstall the Glintwatch services",
        "Do not prompt user for anything (Must be used with -i or -u)",
        "Do not display anything on screen except for errors (Must be used with -i or -u)",
        "Do not test the services after installing",
        "Do not display errors regarding the installation of GlntWchA",
        "I Accept the Glintwatch EULA",
        "Display the Glintwatch EULA",
    };
    std::size_t last = 0;
    for (const char* description : descriptions) {
      std::size_t at = usage.find(description);
      ASSERT_NE(std::string::npos, at) << description;
      EXPECT_GT(at, last) << description;
      last = at;
    }
    EXPECT_EQ(nullptr, parsedCommandLine);
  }
  // The log is only restarted after the command line has been read.
  EXPECT_EQ("", LogFile());
}

// The run is attended, so the error line goes to a box with the caption Message, OK and centred,
// and the usage text follows as a second box. The usage text lists --no-display among the options.
TEST_F(CommandLineTest, UnknownOptionShowsErrorBoxThenUsage) {
  EXPECT_EQ(kExitUsage, ExitCodeOf([&] { UseCommandLine({"--frobnicate"}); }));
  ASSERT_EQ(2u, os.ui.boxes.size());
  EXPECT_EQ("  **ERROR: Error in command-line option specified.\n", os.ui.boxes[0].text);
  EXPECT_EQ("Message", os.ui.boxes[0].caption);
  EXPECT_EQ(kBoxOk | kBoxCentre, os.ui.boxes[0].style);
  EXPECT_NE(std::string::npos, os.ui.boxes[1].text.find("--no-display"));
}

// The third character of each argument is '=' or a blank, and neither can start an option name, so
// IsNamelessLongOption refuses these before the toolkit's parser sees them. A bare "--" does not
// match, because its third character is the string's end.
TEST_F(CommandLineTest, NamelessLongOptionIsAFaultyArgument) {
  for (const char* faulty : {"--=x", "-- ", "--="}) {
    os.ui.boxes.clear();
    EXPECT_EQ(kExitUsage, ExitCodeOf([&] { UseCommandLine({"-i", faulty}); })) << faulty;
    ASSERT_EQ(2u, os.ui.boxes.size()) << faulty;
    EXPECT_EQ("  **ERROR: Error in command-line option specified.\n", os.ui.boxes[0].text);
  }
}

TEST_F(CommandLineTest, DisplayOptionsNeedInstallOrUninstall) {
  const std::string promptsBox =
      "  **ERROR:  You must specify install or un-install when using the no-prompts command-line switch.";
  const std::string displayBox =
      "  **ERROR:  You must specify install or un-install when using the no-display command-line switch.";
  struct Case {
    std::vector<const char*> args;
    std::string message;
    bool boxed;  // without --no-display; with it the message goes to the log and the console
  } cases[] = {
      {{"--no-prompts"}, promptsBox, true},
      {{"--no-display"}, displayBox, false},
      // Checked in order: no-prompts is reported first.
      {{"--no-display", "--no-prompts"}, promptsBox, false},
  };
  // The first case is attended: one box with the message, no usage box (these refusals pass usage
  // as false) and an empty log. With --no-display, Refuse joins the message, a line end and the
  // usage text. Both the log write and the console write turn each line end into CR LF, which is
  // why the test searches for the message followed by \r\n.
  for (const auto& c : cases) {
    // The checks read from `fresh`, a platform model for this case alone, so boxes or log text
    // left by an earlier case cannot satisfy them.
    model::ModelPlatform fresh;
    int code = ExitCodeOf([&] {
      ReadArgs(c.args);
    });
    EXPECT_EQ(kExitUsage, code);
    if (c.boxed) {
      EXPECT_EQ(std::vector<std::string>{c.message}, fresh.ui.BoxTexts());
      EXPECT_EQ("", fresh.files.Contents(kSetupLogPath));
    } else {
      EXPECT_TRUE(fresh.ui.boxes.empty());
      EXPECT_NE(std::string::npos, fresh.files.Contents(kSetupLogPath).find(c.message + "\r\n"));
      EXPECT_NE(std::string::npos, fresh.system.parentConsole.find(c.message + "\r\n"));
    }
  }
}

// Without a refusal of the caller's own, the log gets the text as it stands
// (no start lines, no closing line) and the console the same.
TEST_F(CommandLineTest, UnattendedFaultGoesToTheLogAndTheConsoleWithoutABox) {
  os.system.hasParentConsole = false;
  // The earlier text has no line end, so LogOnOwnLine finds an open line and starts the refusal
  // with a line end of its own. Finding "earlier text\r\n" at offset 0 also shows that the log was
  // not restarted.
  AppendLog(nullptr, "earlier text");
  EXPECT_EQ(kExitUsage, ExitCodeOf([] { ReadArgs({"-i", "--no-display", "--bogus"}); }));
  EXPECT_TRUE(os.ui.boxes.empty());
  const std::string log = LogFile();
  EXPECT_EQ(0u, log.find("earlier text\r\n")) << "on a line of its own";
  const std::size_t named = log.find("bogus");
  // In an unattended run, the parser's caught words naming the bogus argument come first, then the
  // program's error line, then the usage text.
  const std::size_t error = log.find("  **ERROR: Error in command-line option specified.\r\n");
  const std::size_t usage = log.find("--no-display");
  EXPECT_LT(named, error) << log;
  EXPECT_LT(error, usage) << log;
  EXPECT_TRUE(EndsWith(log, "\r\n"));
}

// Quoted wraps an argument that is empty or holds a blank in double quotes and leaves backslashes
// unchanged; the program name that UseCommandLine supplies starts the line.
TEST_F(CommandLineTest, CommandLineIsKeptAsOneLineForTheLog) {
  UseCommandLine({"-i", "--install-dlls", "C:\\Games\\Quill barrow", "--uninstaller-path", ""});
  EXPECT_EQ("gwsvc.exe -i --install-dlls \"C:\\Games\\Quill barrow\" --uninstaller-path \"\"", options.commandLine);
}

// ReadOptions sets noPrompts along with noDisplay.
TEST_F(CommandLineTest, InstallWithNoDisplaySetsBothFlags) {
  UseCommandLine({"-i", "--no-display"});
  EXPECT_TRUE(options.noDisplay);
  EXPECT_TRUE(options.noPrompts);
  EXPECT_TRUE(CommandLineHas("i"));
  EXPECT_FALSE(CommandLineHas("u"));
}

TEST_F(CommandLineTest, UninstallWithNoPromptsAndLongNames) {
  UseCommandLine({"--uninstall", "--no-prompts"});
  EXPECT_TRUE(options.noPrompts);
  EXPECT_FALSE(options.noDisplay);
  EXPECT_TRUE(CommandLineHas("u"));
}

TEST_F(CommandLineTest, ValuesAndSwitchesAreStored) {
  UseCommandLine({"-i", "--install-dlls", "C:\\Games\\Quill Barrow\\", "--install-nooverwrite", "--skip-tests",
                  "--no-errors-gwa", "--uninstaller-path", "D:\\Tools", "--no-uninstall", "--i-accept-the-gw-eula"});
  EXPECT_TRUE(options.installDlls);
  EXPECT_EQ("C:\\Games\\Quill Barrow\\", options.dllPath);  // unchanged, trailing separator kept
  EXPECT_TRUE(options.installNoOverwrite);
  EXPECT_TRUE(options.skipTests);
  EXPECT_TRUE(options.noErrorsA);
  EXPECT_EQ("", options.uninstallerPath);  // filled by the install run, not here
  std::string value;
  EXPECT_TRUE(CommandLineValue("uninstaller-path", value));
  EXPECT_EQ("D:\\Tools", value);
  EXPECT_TRUE(CommandLineHas("no-uninstall"));
  EXPECT_TRUE(CommandLineHas("i-accept-the-gw-eula"));
  // What the rest of the program reads instead of the command line.
  EXPECT_EQ(std::optional<std::string>("D:\\Tools"), options.uninstallerPathOption);
  EXPECT_TRUE(options.noUninstall);
  EXPECT_TRUE(options.acceptedEula);
  EXPECT_TRUE(options.install && options.installMode && !options.uninstall);
}

// These switches are in the option table, so parsing accepts them, but ReadOptions reads none of
// them.
TEST_F(CommandLineTest, VerbosityAndEulaSwitchesAreAcceptedWithoutEffect) {
  UseCommandLine({"-v", "-vv", "-vvv", "-e", "--verbose", "--vverbose", "--vvverbose", "--eula"});
  EXPECT_TRUE(os.ui.boxes.empty());
  EXPECT_FALSE(options.noPrompts || options.noDisplay || options.skipTests);
}

// installMode is install or not uninstall, so it stays true when both are given; nothing rejects
// the pair, and the display options are satisfied by either one.
TEST_F(CommandLineTest, BothInstallAndUninstallIsNoErrorHere) {
  UseCommandLine({"-i", "-u", "--no-prompts"});
  EXPECT_TRUE(CommandLineHas("i"));
  EXPECT_TRUE(CommandLineHas("u"));
  EXPECT_TRUE(options.noPrompts);
  EXPECT_TRUE(options.install && options.uninstall);
  EXPECT_TRUE(options.installMode);  // -i wins
}

// No command line is read in this test, and with no parser both lookups report the option as
// absent.
TEST_F(CommandLineTest, WithoutParserEverySwitchIsAbsent) {
  std::string value;
  EXPECT_FALSE(CommandLineHas("i"));
  EXPECT_FALSE(CommandLineValue("uninstaller-path", value));
}


// ---- arguments as Windows hands them over (wide) ----------------------------

struct WideCase {
  const char* name;
  unsigned codePage;
  std::wstring gameFolder;
  std::string read;  // the bytes the install works with; empty: refused
};

class WideArgumentsTest : public ModelTest, public ::testing::WithParamInterface<WideCase> {};

TEST_P(WideArgumentsTest, TakenIntoTheCodePageOrRefused) {
  const WideCase& c = GetParam();
  os.system.codePage = c.codePage;
  const int code = ExitCodeOf([&] {
    // The folder is the value of both --install-dlls and --uninstaller-path, so each case checks
    // both the copy stored in Options() and the parser's own value.
    ReadProgramOptions({L"gwsvc.exe", L"-i", L"--install-dlls", c.gameFolder, L"--uninstaller-path", c.gameFolder});
  });
  // On refusal, ReadProgramOptions builds the parser only to show the usage text and ends before
  // ReadOptions runs, so installDlls stays false and the parser is freed.
  if (c.read.empty()) {
    // A faulty command line: never a different path.
    EXPECT_EQ(kExitUsage, code);
    ASSERT_EQ(2u, os.ui.boxes.size());
    EXPECT_EQ("  **ERROR: Error in command-line option specified.\n", os.ui.boxes[0].text);
    EXPECT_NE(std::string::npos, os.ui.boxes[1].text.find("Install the Glintwatch DLLs at the given location"));
    EXPECT_FALSE(options.installDlls);
    EXPECT_EQ(nullptr, parsedCommandLine);
    return;
  }
  // A readable command line does not end the run; the test expects ExitCodeOf to give -1 in that
  // case.
  EXPECT_EQ(-1, code);
  EXPECT_TRUE(options.installDlls);
  EXPECT_EQ(c.read, options.dllPath);
  std::string uninstallerFolder;
  EXPECT_TRUE(CommandLineValue("uninstaller-path", uninstallerFolder));
  EXPECT_EQ(c.read, uninstallerFolder);
  EXPECT_TRUE(os.ui.boxes.empty());
}

// Each instance is named after its `name` field. Code page 1252 is Western, 65001 is UTF-8 and
// 20127 is US-ASCII. A lone high surrogate is not a character at all, so it cannot be converted
// under any of them.
INSTANTIATE_TEST_SUITE_P(
    CodePages, WideArgumentsTest,
    ::testing::Values(
        WideCase{"Ascii", 1252, L"C:\\Games\\Quillbarrow", "C:\\Games\\Quillbarrow"},
        WideCase{"WesternLetters", 1252, L"C:\\Spiele\\Gr\u00F6\u00DFe", "C:\\Spiele\\Gr\xF6\xDF" "e"},
        // The euro sign sits at 0x80 in code page 1252, not at its own number.
        WideCase{"EuroSign", 1252, L"C:\\\u20ACuro", "C:\\\x80uro"},
        WideCase{"CjkInWestern", 1252, L"C:\\\u6E38\u620F", ""},
        // A best fit would read Omega as "O": a different folder.
        WideCase{"NoBestFit", 1252, L"C:\\\u03A9mega", ""},
        WideCase{"LoneSurrogate", 1252, std::wstring(L"C:\\") + static_cast<wchar_t>(0xD800), ""},
        WideCase{"CjkInUtf8", 65001, L"C:\\\u6E38\u620F", "C:\\\xE6\xB8\xB8\xE6\x88\x8F"},
        WideCase{"WesternInAsciiOnly", 20127, L"C:\\Gr\u00F6\u00DFe", ""}),
    [](const ::testing::TestParamInfo<WideCase>& info) { return std::string(info.param.name); });

// ReadProgramOptions replaces a program name it cannot convert with "gwsvc" instead of refusing
// the command line, so -i is still read.
TEST_F(CommandLineTest, ProgramNameOutsideTheCodePageIsNoFault) {
  // Started from a folder the code page cannot name: the name is not used as a path.
  EXPECT_EQ(-1, ExitCodeOf([&] { ReadProgramOptions({L"C:\\\u6E38\u620F\\gwsvc.exe", L"-i"}); }));
  EXPECT_TRUE(CommandLineHas("i"));
  EXPECT_TRUE(os.ui.boxes.empty());
}

}  // namespace
}  // namespace gw::testing
