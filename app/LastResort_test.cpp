#include "app/LastResort.h"

#include <new>
#include <stdexcept>
#include <string>

#include "common/ExitCodes.h"
#include "tests/support/PageRunFixture.h"

namespace gw::testing {
namespace {

// The toolkit's part: whatever escapes the run reaches the last resort.
template <typename Body>
int EndedBy(Body body) {
  return ExitCodeOf([&] {
    try {
      body();
    } catch (const model::ProcessExit&) {
      throw;
    } catch (...) {
      EndOnUnexpectedFailure(CurrentExceptionText());
    }
  });
}

const std::string kLogLine = "\r\nERROR - Setup ended on an unexpected failure (std::bad_alloc); exit code 8.\r\n";
const std::string kBox =
    "  **ERROR:  Setup ended on an unexpected failure (std::bad_alloc).  The setup log holds every step that was made.";

class LastResortTest : public PageRunTest {
 protected:
  // An allocation fails on the first pump inside the run.
  void FailAllocationInTheRun() {
    os.ui.onPump = [] { throw std::bad_alloc(); };
  }
};

TEST_F(LastResortTest, UnexpectedExceptionInARunIsLoggedAndEndsWithEight) {
  for (bool noDisplay : {false, true}) {
    SCOPED_TRACE(noDisplay ? "no-display" : "display");
    model::ModelPlatform fresh;
    fresh.files.AddFile(fresh.system.executablePath, "setup program bytes");
    fresh.trust.signatures[L"C:\\windows\\system32\\GlntWchA.exe"] = {};
    fresh.ui.onPump = [] { throw std::bad_alloc(); };
    options.noDisplay = options.noPrompts = noDisplay;
    FakePageHost freshHost(fresh.core);
    RunPageFlags freshFlags;

    EXPECT_EQ(kExitUnexpectedFailure, EndedBy([&] { InstallPageIdle(freshHost, freshFlags); }));
    const std::string log = fresh.files.Contents("C:\\windows\\system32\\LogFiles\\Glintwatch\\gwsvc.log");
    // What was done up to the failure, then the line that names it.
    EXPECT_EQ(AsLog(freshHost.view.Text()) + kLogLine, log);
    EXPECT_EQ(0u, log.find("Checking user is Administrator"));
    EXPECT_EQ(noDisplay ? std::vector<std::string>{} : std::vector<std::string>{kBox}, fresh.ui.BoxTexts());
  }
}

TEST_F(LastResortTest, FailureWhileReportingStillEnds) {
  // The box itself fails (its loop meets the next failure): the process
  // ends at once with the same code.
  FailAllocationInTheRun();
  os.ui.onBox = [](const model::ShownBox&) { throw std::runtime_error("box failed"); };
  EXPECT_EQ(kExitUnexpectedFailure, EndedBy([&] { Idle(); }));
  EXPECT_EQ(1u, os.ui.boxes.size());
  EXPECT_NE(std::string::npos, LogFile().find(kLogLine));
  // And a later failure is reported again: nothing is left half set.
  EXPECT_EQ(kExitUnexpectedFailure, EndedBy([] { throw 42; }));
  EXPECT_NE(std::string::npos, LogFile().find("(an exception of unknown type); exit code 8."));
}

TEST(CurrentExceptionTextTest, NamesWhatIsBeingHandled) {
  EXPECT_EQ("no exception", CurrentExceptionText());
  try {
    throw std::runtime_error("disk on fire");
  } catch (...) {
    EXPECT_EQ("disk on fire", CurrentExceptionText());
  }
}

}  // namespace
}  // namespace gw::testing
