#include "tests/support/InstallTranscript.h"

#include <gtest/gtest.h>

#include "tests/support/Transcript.h"

namespace gw::testing {
namespace {

// The pieces the C++ tests build their expectations from cover every line of
// the file the Wine tests read, in its order: a line added there reaches both.
TEST(InstallTranscript, PiecesMakeTheWholeTranscript) {
  EXPECT_EQ(kStart + kNoneFound + kExtracted + kCreated + kStarted + kFirewall + kFinished,
            InstallTranscript("None Found - OK"));
}

TEST(InstallTranscript, OptionalLinesGoWhereTheRunWritesThem) {
  const std::string full = InstallTranscript("Found - OK", true, "WARNING - a line of its own");
  EXPECT_EQ(kRights + "WARNING - a line of its own\n" + InstallTranscriptLines("Opening Service Control Manager", 1) +
                InstallSearchLine("Found - OK") + kExtracted + Pad("Installing Glintwatch DLLs") + "OK\n" +
                Pad("Enabling Glintwatch Client") + "OK\n" + kCreated + kStarted + kFirewall + kFinished,
            full);
}

}  // namespace
}  // namespace gw::testing
