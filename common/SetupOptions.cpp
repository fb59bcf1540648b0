#include "common/SetupOptions.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <wx/cmdline.h>

#include "common/CommandLine.h"

namespace gw {

namespace {
SetupOptions fallbackOptions;
SetupOptions* holder = &fallbackOptions;
}  // namespace

bool installMode = true;

SetupOptions& Options() { return *holder; }

SettingsScope::SettingsScope(SetupOptions& options)
    : options_(&options),
      previousOptions_(std::exchange(holder, &options)),
      previousInstallMode_(std::exchange(installMode, true)),
      previousCommandLine_(std::exchange(parsedCommandLine, nullptr)) {}

SettingsScope::~SettingsScope() {
  if (holder != options_) {
    std::fputs("settings scopes ended out of order\n", stderr);
    std::abort();
  }
  delete std::exchange(parsedCommandLine, previousCommandLine_);
  installMode = previousInstallMode_;
  holder = previousOptions_;
}

}  // namespace gw
