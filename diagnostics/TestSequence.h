#pragma once
#include "diagnostics/TestRunHost.h"

namespace gw {

// The end-to-end test of the installed suite.
void RunServiceTests(TestRunHost& host);

}  // namespace gw
