// How the whole program ends: gwsvc_native (the program on the in-memory
// model) started as a process, its boxes and agreement answered through its
// environment knobs, its exit code checked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Next to the test program in the build tree, unless GW_NATIVE_PROGRAM says.
std::string NativeProgram() {
  // A path given in the environment is returned as it stands, without checking that it exists.
  if (const char* given = std::getenv("GW_NATIVE_PROGRAM")) return given;
  // readlink writes no terminating zero, so one byte is held back and the returned length builds
  // the string.
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  // On failure the path is empty; the access check in each test then fails with the "build
  // gwsvc_native first" message.
  if (length <= 0) return {};
  std::string path(self, static_cast<std::size_t>(length));
  // Drops the file name, then one directory more: /b/tests/gw_uitest becomes /b/tests, then /b,
  // giving /b/gwsvc_native.
  path = path.substr(0, path.rfind('/'));
  return path.substr(0, path.rfind('/')) + "/gwsvc_native";
}

struct Ended {
  // Stays -1 when no temporary file for stderr could be made and nothing was started.
  int code = -1;  // -2: killed after the time limit
  std::string errors;
};

// Starts the program with the given arguments and environment knobs, sends its stderr to a
// temporary file, and returns its exit code with that text.
Ended RunNative(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env) {
  const std::string program = NativeProgram();
  // mkstemp replaces the trailing XXXXXX in this writable array with a unique name, which unlink
  // later removes.
  char errorsPath[] = "/tmp/gw-native-XXXXXX";
  const int errorsFile = mkstemp(errorsPath);
  Ended ended;
  if (errorsFile < 0) return ended;

  const pid_t child = fork();
  if (child == 0) {
    // Clears every knob first, so one set in the test's own environment cannot change a case; only
    // the case's pairs are set next.
    for (const char* knob : {"GW_MODEL_SUITE", "GW_MODEL_MANAGER", "GW_MODEL_ADMIN", "GW_MODEL_ANSWERS",
                             "GW_MODEL_AGREEMENT", "GW_MODEL_THROW_AT_PUMP", "GW_MODEL_LOCK"})
      unsetenv(knob);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    // The child's stderr goes to the temporary file, where the scripted boxes ("box: ...") and
    // toolkit assertions are printed.
    dup2(errorsFile, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // execv returns only on failure; _exit(127) then ends the child without running the copied
    // process's exit handlers, and 127 matches no case's code.
    execv(program.c_str(), argv.data());
    _exit(127);
  }

  int status = 0;
  // Polls every 20 ms for up to 60 seconds, so a program stuck waiting cannot hold up the suite
  // for ever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // Waits once more after the kill, so the child is reaped and its status collected.
      waitpid(child, &status, 0);
      ended.code = -2;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A normal exit gives its own code; a death by signal gives 128 plus the signal, e.g. 139 for
  // SIGSEGV (11). A run killed at the deadline keeps -2.
  if (ended.code != -2) ended.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  close(errorsFile);
  // The file is read by its path after the child has ended, so all of its stderr is there.
  std::ifstream errors(errorsPath);
  std::stringstream text;
  text << errors.rdbuf();
  ended.errors = text.str();
  unlink(errorsPath);
  return ended;
}

struct ExitCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  int code;
  // Looked for as a substring anywhere in the captured stderr, not only on a "box:" line.
  const char* box;  // text of a box the run must have shown, or null
};

// Lets googletest print a case by its name instead of its raw bytes.
void PrintTo(const ExitCase& test, std::ostream* out) { *out << test.name; }

class NativeExitTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(NativeExitTest, EndsWithItsExitCode) {
  const ExitCase& test = GetParam();
  ASSERT_EQ(0, access(NativeProgram().c_str(), X_OK)) << "build gwsvc_native first: " << NativeProgram();
  const Ended ended = RunNative(test.args, test.env);
  // The captured stderr is printed on a mismatch, so the boxes the run showed explain the code it
  // got.
  EXPECT_EQ(test.code, ended.code) << ended.errors;
  if (test.box != nullptr) {
    EXPECT_NE(std::string::npos, ended.errors.find(test.box)) << ended.errors;
  }
  // A toolkit assertion fails the case even when the code matches, since the program prints this
  // text and ends with 99.
  EXPECT_EQ(std::string::npos, ended.errors.find("assertion failed")) << ended.errors;
}

// Every box is answered from the script ("" = OK / Yes).
const std::pair<std::string, std::string> kScripted{"GW_MODEL_ANSWERS", ""};

// Each case's name field becomes its test name, so the names must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Program, NativeExitTest,
    ::testing::Values(
        ExitCase{"AgreedUnattendedInstall", {"-i", "--no-prompts"}, {kScripted, {"GW_MODEL_AGREEMENT", "agree"}}, 0,
                 nullptr},
        ExitCase{"AgreementAcceptedOnTheCommandLine", {"-i", "--no-prompts", "--i-accept-the-gw-eula"}, {kScripted},
                 0, nullptr},
        ExitCase{"DisagreeButton", {"-i", "--no-prompts"}, {kScripted, {"GW_MODEL_AGREEMENT", "disagree"}}, 1,
                 nullptr},
        ExitCase{"EscapeDeclines", {"-i", "--no-prompts"}, {kScripted, {"GW_MODEL_AGREEMENT", "escape"}}, 1, nullptr},
        ExitCase{"CloseBoxDeclines", {"-i", "--no-prompts"}, {kScripted, {"GW_MODEL_AGREEMENT", "close"}}, 1,
                 nullptr},
        // Hidden, yet the agreement is still asked for and the run finishes.
        ExitCase{"NoDisplayInstall", {"-i", "--no-display"}, {kScripted, {"GW_MODEL_AGREEMENT", "agree"}}, 0,
                 nullptr},
        ExitCase{"DeclinedWithNoDisplay", {"-i", "--no-display"}, {kScripted, {"GW_MODEL_AGREEMENT", "disagree"}}, 1,
                 nullptr},
        ExitCase{"UnattendedUninstall", {"-u", "--no-prompts"}, {kScripted, {"GW_MODEL_SUITE", "installed"}}, 0,
                 nullptr},
        ExitCase{"NotAnAdministrator", {"-i", "--no-prompts", "--i-accept-the-gw-eula"},
                 {kScripted, {"GW_MODEL_ADMIN", "no"}}, 6, "it must be run as Administrator"},
        ExitCase{"NoServiceManager", {}, {kScripted, {"GW_MODEL_MANAGER", "unavailable"}}, 3,
                 "Cannot open a handle to the service control manager"},
        ExitCase{"NoPromptsWithoutInstallOrUninstall", {"--no-prompts"}, {kScripted}, 2,
                 "You must specify install or un-install"},
        // An exception nobody expected, from start-up (before the wizard's
        // loop) and from inside the run (an event handler of that loop).
        ExitCase{"UnexpectedFailureAtStartUp", {"-i", "--no-prompts", "--i-accept-the-gw-eula"},
                 {kScripted, {"GW_MODEL_THROW_AT_PUMP", "1"}}, 8, "Setup ended on an unexpected failure"},
        ExitCase{"UnexpectedFailureInTheRun", {"-i", "--no-prompts", "--i-accept-the-gw-eula"},
                 {kScripted, {"GW_MODEL_THROW_AT_PUMP", "4"}}, 8, "Setup ended on an unexpected failure"},
        // Another setup holds the lock for ever, or was killed holding it.
        ExitCase{"SetupLockHeldForEver", {"-i", "--no-prompts", "--i-accept-the-gw-eula"},
                 {kScripted, {"GW_MODEL_LOCK", "held"}}, 9, "Another Glintwatch setup is still running"},
        ExitCase{"SetupLockAbandoned", {"-i", "--no-prompts", "--i-accept-the-gw-eula"},
                 {kScripted, {"GW_MODEL_LOCK", "abandoned"}}, 0, nullptr},
        ExitCase{"HelpNeedsNoLock", {"--help"}, {kScripted, {"GW_MODEL_LOCK", "held"}}, 2,
                 "Display this help message"}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// Without a display the last resort shows nothing: the run ends at once.
TEST(NativeExitNoDisplay, UnexpectedFailureShowsNoBox) {
  ASSERT_EQ(0, access(NativeProgram().c_str(), X_OK)) << "build gwsvc_native first: " << NativeProgram();
  // Pump 1 fails at start-up, before the wizard's loop; pump 4 fails inside the run's own event
  // handling.
  for (const char* pump : {"1", "4"}) {
    const Ended ended =
        RunNative({"-i", "--no-display", "--i-accept-the-gw-eula"}, {kScripted, {"GW_MODEL_THROW_AT_PUMP", pump}});
    EXPECT_EQ(8, ended.code) << pump << ended.errors;
    // Each box the scripted UI receives prints a "box:" line, so none here means no box reached
    // it.
    EXPECT_EQ(std::string::npos, ended.errors.find("box:")) << pump << ended.errors;
  }
}

}  // namespace
