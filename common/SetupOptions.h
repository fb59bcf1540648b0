#pragma once
// The run's settings: the options read from the command line, the install
// mode and the parsed command line. A SettingsScope makes them a record of
// its own (the frame's for the whole run, a test's for the test); everything
// else reaches them through Options(), installMode and the command line.
#include <string>

#include "platform/InUseScope.h"

class wxCmdLineParser;

namespace gw {

struct SetupOptions {
  bool noPrompts = false;
  bool noDisplay = false;
  bool noErrorsA = false;
  bool installDlls = false;
  bool installNoOverwrite = false;
  bool skipTests = false;
  std::string dllPath;
  std::string uninstallerPath;
  // The arguments the run was started with, program name first, as one
  // line (quoted where needed), for the setup log's closing line.
  std::string commandLine;
};

// The options in use: those of the innermost SettingsScope (defaults when
// there is none).
SetupOptions& Options();

// True for install / re-install, false for uninstall.
extern bool installMode;

// Points Options() at `options`, sets the install mode to install and starts
// without a parsed command line, until the scope ends; then the options,
// install mode and parsed command line of before come back (the command line
// parsed inside the scope is freed). Scopes end in the reverse order they
// began; any other order is a fault and stops the process.
class [[nodiscard]] SettingsScope {
 public:
  explicit SettingsScope(SetupOptions& options);
  ~SettingsScope();

 private:
  InUseScope<SetupOptions> options_;  // ends last, after the body of ~SettingsScope
  const bool previousInstallMode_;
  wxCmdLineParser* const previousCommandLine_;
};

}  // namespace gw
