/*
 * Keeps the record that Options() returns, a file-local default at first, which SettingsScope
 * swaps in and out together with the parsed command line.
 */
#include "common/SetupOptions.h"

#include <utility>

#include <wx/cmdline.h>

#include "common/CommandLine.h"

namespace gw {

namespace {
SetupOptions fallbackOptions;
SetupOptions* holder = &fallbackOptions;
}  // namespace

SetupOptions& Options() { return *holder; }

SettingsScope::SettingsScope(SetupOptions& options)
    : options_(holder, options, "settings"),
      previousCommandLine_(std::exchange(parsedCommandLine, nullptr)) {}

SettingsScope::~SettingsScope() {
  // Frees the command line parsed inside the scope and restores the one saved when the scope
  // began.
  delete std::exchange(parsedCommandLine, previousCommandLine_);
}

}  // namespace gw
