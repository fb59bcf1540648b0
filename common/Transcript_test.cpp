#include "common/Transcript.h"

#include "tests/support/ModelTest.h"
#include "tests/support/RecordingView.h"

namespace gw::testing {
namespace {

class TranscriptTest : public ModelTest {
 protected:
  RecordingView view;
  Transcript out{view};
};

// A step as the reader sees it: the padded label, the result word in its
// colour, the text after it in the normal style; the log holds the same.
TEST_F(TranscriptTest, StepLineReachesViewAndLogAlike) {
  out.Label("Searching for GlntWchA");
  out.Text("Found - ");
  out.Ok();
  out.Label("Removing logs");
  out.Error();
  out.Text("Finished!  ");
  const std::string text = "Searching for GlntWchA             Found - OK\nRemoving logs                      ERROR\nFinished!  ";
  EXPECT_EQ(text, view.Text());
  EXPECT_EQ((std::vector<StyledRun>{{TextStyle::Good, "OK\n"}, {TextStyle::Bad, "ERROR\n"}}), view.ColouredRuns());
  EXPECT_EQ(TextStyle::Normal, view.CurrentStyle());
  EXPECT_EQ("Searching for GlntWchA             Found - OK\r\nRemoving logs                      ERROR\r\nFinished!  ",
            LogFile());
}

// A run that stops on a result leaves its colour set for whatever follows;
// a restart empties the page (not the log) and starts over in the normal style.
TEST_F(TranscriptTest, LeftColourHoldsUntilChangedOrRestarted) {
  out.Result(TextStyle::Bad, "ERROR\n", TextStyle::Bad);
  out.Text("still red");
  EXPECT_EQ((std::vector<StyledRun>{{TextStyle::Bad, "ERROR\nstill red"}}), view.Runs());
  out.Leave(TextStyle::Good);
  EXPECT_EQ(TextStyle::Good, view.CurrentStyle());

  out.Restart();
  EXPECT_EQ(1, view.clears);
  EXPECT_EQ(TextStyle::Normal, view.CurrentStyle());
  out.Text("again\n");
  EXPECT_EQ((std::vector<StyledRun>{{TextStyle::Normal, "again\n"}}), view.Runs());
  EXPECT_EQ("ERROR\r\nstill redagain\r\n", LogFile());
}

TEST_F(TranscriptTest, LogOnlyLineNeverReachesThePage) {
  Transcript::LogOnly("  Glintwatch DLL Install Files Included");
  out.Label("Checking OS");
  EXPECT_EQ("Checking OS                        ", view.Text());
  EXPECT_EQ("  Glintwatch DLL Install Files IncludedChecking OS                        ", LogFile());
}

}  // namespace
}  // namespace gw::testing
