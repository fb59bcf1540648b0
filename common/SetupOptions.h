#pragma once
// The run's settings: every option read from the command line, and the
// install mode. The command line is read into this record once, at start-up
// (common/CommandLine); everything else reads the record through Options().
// A SettingsScope makes them a record of its own (the frame's for the whole
// run, a test's for the test).
#include <optional>
#include <string>

#include "platform/InUseScope.h"

class wxCmdLineParser;

namespace gw {

struct SetupOptions {
  // -i and -u as given (-i wins over -u when both are).
  bool install = false;
  bool uninstall = false;
  // True for install / re-install, false for uninstall: from -i / -u, or the
  // user's choice on the wizard's first page (the one setting the wizard
  // writes).
  bool installMode = true;
  bool acceptedEula = false;  // i-accept-the-gw-eula
  bool noUninstall = false;
  // The value of uninstaller-path as given (none without the option).
  std::optional<std::string> uninstallerPathOption;
  bool noPrompts = false;
  bool noDisplay = false;
  bool noErrorsA = false;
  bool installDlls = false;
  bool installNoOverwrite = false;
  bool skipTests = false;
  std::string dllPath;
  // Where the install run registered the un-installer from uninstaller-path.
  std::string uninstallerPath;
  // The arguments the run was started with, program name first, as one
  // line (quoted where needed), for the setup log's closing line.
  std::string commandLine;
};

// The options in use: those of the innermost SettingsScope (defaults when
// there is none).
SetupOptions& Options();

// Points Options() at `options` and starts without a parsed command line,
// until the scope ends; then the options and parsed command line of before
// come back (the command line parsed inside the scope is freed). Scopes end
// in the reverse order they began; any other order is a fault and stops the
// process.
class [[nodiscard]] SettingsScope {
 public:
  explicit SettingsScope(SetupOptions& options);
  ~SettingsScope();

 private:
  InUseScope<SetupOptions> options_;  // ends last, after the body of ~SettingsScope
  wxCmdLineParser* const previousCommandLine_;
};

}  // namespace gw
