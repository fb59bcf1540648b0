/*
 * Tests the setup log against a model platform: where the log file is made, how text reaches both
 * the view and the file, how line ends are converted, and how system errors are shown and logged.
 * Later tests cover restarting the log so that four earlier runs' logs are kept and older ones
 * dropped, continuing a log that cannot be moved aside, and never writing through a symbolic or
 * hard link planted at any log name. Each test checks the file's bytes, the view's text and
 * styles, and the message boxes the model recorded.
 */
#include "common/SetupLog.h"

#include <functional>

#include "common/Transcript.h"

#include "tests/support/ModelTest.h"
#include "tests/support/RecordingView.h"
#include "tests/support/Transcript.h"

namespace gw::testing {
namespace {

class SetupLogTest : public ModelTest {};

TEST_F(SetupLogTest, FirstAppendCreatesTheFoldersAndTheFile) {
  // The log folders do not exist beforehand, so this checks that the first append creates both
  // folder levels and not just the file.
  ASSERT_FALSE(os.files.DirExists("C:\\windows\\system32\\LogFiles"));
  AppendLog(nullptr, "hello\n");
  EXPECT_TRUE(os.files.DirExists("C:\\windows\\system32\\LogFiles\\Glintwatch"));
  EXPECT_EQ("hello\r\n", LogFile());
}

TEST_F(SetupLogTest, MissingGlintwatchFolderIsCreatedUnderExistingLogFiles) {
  os.files.AddDir("C:\\windows\\system32\\LogFiles");
  AppendLog(nullptr, "x");
  EXPECT_EQ("x", LogFile());
}

TEST_F(SetupLogTest, ViewAndFileGetTheSameTextAndOpenLinesContinue) {
  RecordingView view;
  AppendLog(nullptr, "  Glintwatch DLL Install Files Included");
  AppendLog(&view, StepLabel("Searching for GlntWchA"));
  Transcript(view).Ok();
  EXPECT_EQ("Searching for GlntWchA             OK\n", view.Text());
  // AppendLog adds no line end of its own: the log-only text and the label run together on one
  // line until the result word's newline ends it.
  EXPECT_EQ("  Glintwatch DLL Install Files IncludedSearching for GlntWchA             OK\r\n", LogFile());
  // Only the result word is coloured; the label before it stays in the normal style, and the view
  // is left in the normal style afterwards.
  EXPECT_EQ(std::vector<StyledRun>({{TextStyle::Good, "OK\n"}}), view.ColouredRuns());
  EXPECT_EQ(TextStyle::Normal, view.CurrentStyle());
}

TEST_F(SetupLogTest, EveryLineEndBecomesCarriageReturnLineFeed) {
  AppendLog(nullptr, "a\n\nb\r\n");
  // Every newline gets a carriage return put before it, even one that already has one: "b\r\n"
  // becomes "b\r\r\n".
  EXPECT_EQ("a\r\n\r\nb\r\r\n", LogFile());
}

TEST_F(SetupLogTest, UnwritableLogStillReachesTheView) {
  // With the system directory unreadable the log path is empty, yet the text must still reach the
  // view.
  os.core.FailCall("GetSystemDirectoryA", 5, -1);
  RecordingView view;
  AppendLog(&view, "still shown\n");
  EXPECT_EQ("still shown\n", view.Text());
  // A log file that cannot be opened is the second case: the view still receives every text.
  os.files.lockedPaths.insert("C:\\windows\\system32\\LogFiles\\Glintwatch\\gwsvc.log");
  AppendLog(&view, "again\n");
  EXPECT_EQ("still shown\nagain\n", view.Text());
}

TEST_F(SetupLogTest, StepLabelPadsToThirtyFiveAndNeverCuts) {
  // "Searching for GlntWchA" is 22 characters, so 13 spaces are added to reach 35.
  EXPECT_EQ(35u, StepLabel("Searching for GlntWchA").size());
  EXPECT_EQ(std::string(35, ' '), StepLabel(""));
  const std::string longName = "Extracting \"GlntWchB.exe\" to:\n   \"C:\\x\"\n";
  // A name longer than 35 characters comes back unchanged, newlines included.
  EXPECT_EQ(longName, StepLabel(longName));
}

TEST_F(SetupLogTest, SystemErrorNamesWhatFailedAndTheSystemText) {
  ReportSystemError("Failed to create Glintwatch service", 1072);
  ASSERT_EQ(1u, os.ui.boxes.size());
  EXPECT_EQ("  **ERROR:  Failed to create Glintwatch service: The specified service has been marked for deletion.\r\n",
            os.ui.boxes[0].text);
  EXPECT_EQ("Message", os.ui.boxes[0].caption);
  EXPECT_EQ(kBoxOk | kBoxCentre, os.ui.boxes[0].style);
  EXPECT_EQ("ERROR - Failed to create Glintwatch service: The specified service has been marked for deletion. "
            "(error 1072)\r\n",
            LogFile());
}

// What the box says (or would say) reaches the log as one line of its own,
// after the step's line, whether that line was closed by its result word or
// left open; the path concerned follows the code.
TEST_F(SetupLogTest, SystemErrorLogLine) {
  // Each row gives what the log held before, the call's arguments and the whole log expected
  // afterwards. The rows also cover a trailing full stop in what failed, which is dropped, and a
  // CR LF inside a path, which is written as \x0D\x0A so it cannot start a forged log line.
  const struct {
    const char* name;
    bool noDisplay;
    const char* before;  // what the log held
    const char* what;
    std::uint32_t code;
    const char* path;
    const char* log;
  } cases[] = {
      {"after a result word", false, "Starting Glintwatch service         ERROR\n", "Failed to start Glintwatch service", 2,
       "", "Starting Glintwatch service         ERROR\r\nERROR - Failed to start Glintwatch service: The system cannot find "
       "the file specified. (error 2)\r\n"},
      {"on an open line, under no-display", true, "Extracting GlntWchA service        ", "Failed to replace the file", 5,
       "C:\\windows\\system32\\GlntWchA.exe",
       "Extracting GlntWchA service        \r\nERROR - Failed to replace the file: Access is denied. (error 5, "
       "\"C:\\windows\\system32\\GlntWchA.exe\")\r\n"},
      {"a closing full stop of what failed goes", true, "", "Unable to open a handle to Glintwatch service.", 1060, "",
       "ERROR - Unable to open a handle to Glintwatch service: The specified service does not exist as an installed "
       "service. (error 1060)\r\n"},
      {"no system text", true, "", "Send on client socket failed", 12345, "",
       "ERROR - Send on client socket failed: Unknown error 12345. (error 12345)\r\n"},
      {"a line end in a path cannot start a line", true, "", "Failed to remove", 5, "C:\\x\r\nERROR - forged",
       "ERROR - Failed to remove: Access is denied. (error 5, \"C:\\x\\x0D\\x0AERROR - forged\")\r\n"},
  };
  for (const auto& c : cases) {
    // Each case checks a newly made model platform, so text and boxes from earlier cases do not
    // count.
    model::ModelPlatform fresh;
    options.noDisplay = c.noDisplay;
    // An empty before string means the log starts empty, and no append is made.
    if (*c.before) AppendLog(nullptr, c.before);
    ReportSystemError(c.what, c.code, c.path);
    EXPECT_EQ(c.log, fresh.files.Contents(kSetupLogPath)) << c.name;
    EXPECT_EQ(c.noDisplay ? 0u : 1u, fresh.ui.boxes.size()) << c.name;
  }
}

// Callers write their result word and then report the last error; the log's
// own file work (opening the log creates it, or finds it there: 0 or
// ERROR_ALREADY_EXISTS on success) must not change it.
TEST_F(SetupLogTest, AppendingKeepsTheLastError) {
  // The first round creates the log and the second appends to it; neither may change the last
  // error set just before.
  for (const char* when : {"log created", "log appended to"}) {
    os.system.SetLastError(1060);
    AppendLog(nullptr, "ERROR\n");
    EXPECT_EQ(1060u, os.system.LastError()) << when;
  }
  ReportSystemError("Could not query the GlntWchB service", 0);
  ASSERT_EQ(1u, os.ui.boxes.size());
  EXPECT_NE(std::string::npos, os.ui.boxes[0].text.find("Could not query the GlntWchB service: "));
  // Code 0 takes the last error, which must still be the caller's code and not the one left by
  // opening the log.
  EXPECT_EQ(std::string::npos, os.ui.boxes[0].text.find("already exists")) << os.ui.boxes[0].text;
}

TEST_F(SetupLogTest, SystemErrorCodeZeroExplainsTheLastError) {
  os.system.SetLastError(2);
  ReportSystemError("Could not query the GlntWchA service", 0);
  ASSERT_EQ(1u, os.ui.boxes.size());
  EXPECT_EQ("  **ERROR:  Could not query the GlntWchA service: The system cannot find the file specified.\r\n",
            os.ui.boxes[0].text);
}

TEST_F(SetupLogTest, SystemErrorWithoutSystemTextStillNamesTheCode) {
  ReportSystemError("Send on client socket failed", 12345);
  ASSERT_EQ(1u, os.ui.boxes.size());
  EXPECT_EQ("  **ERROR:  Send on client socket failed: Unknown error 12345.\n", os.ui.boxes[0].text);
}

TEST_F(SetupLogTest, SystemErrorShowsNoBoxUnderNoDisplayButIsLogged) {
  options.noDisplay = true;
  ReportSystemError("Failed to start Glintwatch service", 5);
  EXPECT_TRUE(os.ui.boxes.empty());
  EXPECT_EQ("ERROR - Failed to start Glintwatch service: Access is denied. (error 5)\r\n", LogFile());
}

TEST_F(SetupLogTest, SystemErrorIsCutToItsBuffer) {
  ReportSystemError(std::string(2000, 'w').c_str(), 5);
  ASSERT_EQ(1u, os.ui.boxes.size());
  // The 2000-character description is cut, so the box text is 1023 characters long.
  EXPECT_EQ(1023u, os.ui.boxes[0].text.size());
}

// --- keeping earlier runs' logs ----------------------------------------------

const char kFolder[] = "C:\\windows\\system32\\LogFiles\\Glintwatch\\";

std::string Earlier(int n) { return std::string(kFolder) + "gwsvc." + std::to_string(n) + ".log"; }

TEST_F(SetupLogTest, RestartKeepsTheEarlierRunsLogsAndDropsTheOldest) {
  // Six runs, each writing its number.
  for (int run = 1; run <= 6; ++run) {
    RestartSetupLog();
    EXPECT_EQ("", LogFile()) << "run " << run << " starts an empty log";
    AppendLog(nullptr, "run " + std::to_string(run) + "\n");
  }
  EXPECT_EQ("run 6\r\n", LogFile());
  // For n from 1 to 4, gwsvc.n.log holds run 6 - n: gwsvc.1.log holds run 5 and gwsvc.4.log holds
  // run 2. Run 1's log has been dropped.
  for (int n = 1; n < kKeptSetupLogs; ++n) EXPECT_EQ("run " + std::to_string(6 - n) + "\r\n", os.files.Contents(Earlier(n)));
  EXPECT_FALSE(os.files.HasFile(Earlier(kKeptSetupLogs))) << "no more than five are kept";
  // Five files in all: this run's gwsvc.log and four earlier ones.
  EXPECT_EQ(static_cast<std::size_t>(kKeptSetupLogs), os.files.FilesIn(kFolder).size());
}

TEST_F(SetupLogTest, RestartOnAFirstRunMakesTheFolders) {
  RestartSetupLog();
  EXPECT_TRUE(os.files.HasFile(kSetupLogPath));
  EXPECT_FALSE(os.files.HasFile(Earlier(1)));
}

// A log that cannot be moved aside (a reader holds it without sharing its
// deletion) and cannot be removed either is continued, not lost.
TEST_F(SetupLogTest, RestartWithAHeldLogContinuesIt) {
  AppendLog(nullptr, "earlier run\n");
  // While the lock is held the restart can neither move nor remove the log; the lock is lifted
  // before the next append so that append can write.
  os.files.lockedPaths.insert(kSetupLogPath);
  RestartSetupLog();
  os.files.lockedPaths.clear();
  AppendLog(nullptr, "this run\n");
  // The earlier run's text is still there, so the restart continued the log rather than emptying
  // it.
  EXPECT_EQ("earlier run\r\nthis run\r\n", LogFile());
}

// The setup runs elevated; whoever could plant a name in the log folder must
// not get the log written into another file through it.
TEST_F(SetupLogTest, NeverWritesThroughALinkOrIntoAHardLinkedFile) {
  const std::string kSystemIni = "C:\\windows\\system.ini";
  const struct {
    const char* name;
    std::function<void(model::ModelPlatform&)> plant;
  } cases[] = {
      {"symbolic link at gwsvc.log",
       [&](model::ModelPlatform& m) {
         // A hard link to system.ini that is also marked as a reparse point stands for a symbolic
         // link. The cases with only a hard link test the rule against files that have more than
         // one link.
         m.files.AddHardLink(kSetupLogPath, kSystemIni);
         m.files.reparsePoints.insert(kSetupLogPath);
       }},
      {"hard link at gwsvc.log", [&](model::ModelPlatform& m) { m.files.AddHardLink(kSetupLogPath, kSystemIni); }},
      {"hard link at gwsvc.1.log", [&](model::ModelPlatform& m) { m.files.AddHardLink(Earlier(1), kSystemIni); }},
      {"symbolic link at the oldest log",
       [&](model::ModelPlatform& m) {
         m.files.AddHardLink(Earlier(kKeptSetupLogs - 1), kSystemIni);
         m.files.reparsePoints.insert(Earlier(kKeptSetupLogs - 1));
       }},
  };
  for (const auto& c : cases) {
    // Each planted name is tried both after a restart, which must replace the name, and with a
    // plain append, which must leave the file alone.
    for (bool restarted : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (restarted ? ", log restarted" : ", log appended to"));
      model::ModelPlatform fresh;
      fresh.files.AddFile(kSystemIni, "[boot]\r\n");
      c.plant(fresh);
      if (restarted) RestartSetupLog();
      AppendLog(nullptr, "Starting Glintwatch Service Installer\n");
      ReportSystemError("Failed to start Glintwatch service", 2);
      LogRunEnd(7);
      // Whatever was planted, system.ini keeps its one original line.
      EXPECT_EQ("[boot]\r\n", fresh.files.Contents(kSystemIni));
      if (restarted) {
        // The planted name was moved or removed as a name; the run has a log
        // of its own.
        EXPECT_TRUE(Contains(fresh.files.Contents(kSetupLogPath), "Starting Glintwatch Service Installer"));
        // After a restart the log is a file of its own: a single link and no reparse point.
        EXPECT_EQ(1u, fresh.files.Inspect(kSetupLogPath).links);
        EXPECT_FALSE(fresh.files.Inspect(kSetupLogPath).reparsePoint);
      }
    }
  }
}

TEST_F(SetupLogTest, ClosingLineGivesTheExitCodeItsMeaningAndTheCommandLine) {
  options.commandLine = "gwsvc.exe -i --no-display --install-dlls \"C:\\Games\\Quill barrow\"";
  AppendLog(nullptr, "Finished!  ");
  LogRunEnd(0);
  LogRunEnd(9, "another Glintwatch setup was still running after 300 seconds");
  // The open "Finished!  " line gets its line end before the first closing line, and each
  // LogRunEnd call adds a closing line of its own.
  EXPECT_EQ("Finished!  \r\n" +
                AsLog(ClosingLine(0, "the wizard ended", options.commandLine) +
                      ClosingLine(9, "another Glintwatch setup was still running after 300 seconds", options.commandLine)),
            LogFile());
}

}  // namespace
}  // namespace gw::testing
