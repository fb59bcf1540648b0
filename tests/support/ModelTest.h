#pragma once
// Base fixture for tests against the in-memory model: a fresh model in use
// as the platform and settings of the test's own (default options, install
// mode, no parsed command line); both give way to what was there before when
// the test ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CommandLine.h"
#include "common/SetupOptions.h"
#include "platform/model/ModelPlatform.h"

namespace gw::testing {

// Reads a command line as the program would ("gwsvc.exe" is put first) into
// the settings in use.
void ReadArgs(std::vector<const char*> args);

class ModelTest : public ::testing::Test {
 protected:
  // The setup log as stored (CR LF line ends).
  std::string LogFile() { return os.files.Contents("C:\\windows\\system32\\LogFiles\\Glintwatch\\gwsvc.log"); }

  // Parses a command line as the program would ("gwsvc.exe" is added).
  void UseCommandLine(std::initializer_list<const char*> args) { ReadArgs(args); }

  model::ModelPlatform os;
  SetupOptions options;

 private:
  SettingsScope settings_{options};
};

// Runs `body` and returns the exit code it ended the process with, or -1.
template <typename Body>
int ExitCodeOf(Body body) {
  try {
    body();
  } catch (const model::ProcessExit& exit) {
    return exit.code;
  }
  return -1;
}

}  // namespace gw::testing
