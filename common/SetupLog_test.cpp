#include "common/SetupLog.h"

#include "common/Transcript.h"

#include "tests/support/ModelTest.h"
#include "tests/support/RecordingView.h"

namespace gw::testing {
namespace {

class SetupLogTest : public ModelTest {};

TEST_F(SetupLogTest, FirstAppendCreatesTheFoldersAndTheFile) {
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
  EXPECT_EQ("  Glintwatch DLL Install Files IncludedSearching for GlntWchA             OK\r\n", LogFile());
  EXPECT_EQ(std::vector<StyledRun>({{TextStyle::Good, "OK\n"}}), view.ColouredRuns());
  EXPECT_EQ(TextStyle::Normal, view.CurrentStyle());
}

TEST_F(SetupLogTest, EveryLineEndBecomesCarriageReturnLineFeed) {
  AppendLog(nullptr, "a\n\nb\r\n");
  EXPECT_EQ("a\r\n\r\nb\r\r\n", LogFile());
}

TEST_F(SetupLogTest, UnwritableLogStillReachesTheView) {
  os.core.FailCall("GetSystemDirectoryA", 5, -1);
  RecordingView view;
  AppendLog(&view, "still shown\n");
  EXPECT_EQ("still shown\n", view.Text());
  os.files.lockedPaths.insert("C:\\windows\\system32\\LogFiles\\Glintwatch\\gwsvc.log");
  AppendLog(&view, "again\n");
  EXPECT_EQ("still shown\nagain\n", view.Text());
}

TEST_F(SetupLogTest, StepLabelPadsToThirtyFiveAndNeverCuts) {
  EXPECT_EQ(35u, StepLabel("Searching for GlntWchA").size());
  EXPECT_EQ(std::string(35, ' '), StepLabel(""));
  const std::string longName = "Extracting \"GlntWchB.exe\" to:\n   \"C:\\x\"\n";
  EXPECT_EQ(longName, StepLabel(longName));
}

TEST_F(SetupLogTest, SystemErrorNamesWhatFailedAndTheSystemText) {
  ReportSystemError("Failed to create Glintwatch service", 1072);
  ASSERT_EQ(1u, os.ui.boxes.size());
  EXPECT_EQ("  **ERROR:  Failed to create Glintwatch service: The specified service has been marked for deletion.\r\n",
            os.ui.boxes[0].text);
  EXPECT_EQ("Message", os.ui.boxes[0].caption);
  EXPECT_EQ(kBoxOk | kBoxCentre, os.ui.boxes[0].style);
  EXPECT_EQ("", LogFile());  // nothing is logged
}

// Callers write their result word and then report the last error; the log's
// own file work (opening the log creates it, or finds it there: 0 or
// ERROR_ALREADY_EXISTS on success) must not change it.
TEST_F(SetupLogTest, AppendingKeepsTheLastError) {
  for (const char* when : {"log created", "log appended to"}) {
    os.system.SetLastError(1060);
    AppendLog(nullptr, "ERROR\n");
    EXPECT_EQ(1060u, os.system.LastError()) << when;
  }
  ReportSystemError("Could not query the GlntWchB service", 0);
  ASSERT_EQ(1u, os.ui.boxes.size());
  EXPECT_NE(std::string::npos, os.ui.boxes[0].text.find("Could not query the GlntWchB service: "));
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

TEST_F(SetupLogTest, SystemErrorIsSilentUnderNoDisplay) {
  options.noDisplay = true;
  ReportSystemError("Failed to start Glintwatch service", 5);
  EXPECT_TRUE(os.ui.boxes.empty());
  EXPECT_EQ("", LogFile());
}

TEST_F(SetupLogTest, SystemErrorIsCutToItsBuffer) {
  ReportSystemError(std::string(2000, 'w').c_str(), 5);
  ASSERT_EQ(1u, os.ui.boxes.size());
  EXPECT_EQ(1023u, os.ui.boxes[0].text.size());
}

}  // namespace
}  // namespace gw::testing
