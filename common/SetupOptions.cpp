#include "common/SetupOptions.h"

namespace gw {

namespace {
SetupOptions fallbackOptions;
SetupOptions* holder = &fallbackOptions;
}  // namespace

bool installMode = true;

SetupOptions& Options() { return *holder; }

void SetOptionsHolder(SetupOptions* options) { holder = options != nullptr ? options : &fallbackOptions; }

}  // namespace gw
