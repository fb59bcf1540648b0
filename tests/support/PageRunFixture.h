#pragma once
// Test support for the install page's side of its run: the page's idle work
// on a recording page, with the real install or uninstall run behind it.
#include "tests/support/FakePageHost.h"
#include "tests/support/RunFixture.h"
#include "ui/InstallPageRun.h"

namespace gw::testing {

class PageRunTest : public RunTestBase<FakePageHost> {
 protected:
  // One idle event of the install page; the exit code it ended the process
  // with, or -1 when it returned.
  int Idle() {
    return ExitCodeOf([&] { InstallPageIdle(host, flags); });
  }

  RunPageFlags flags;
};

}  // namespace gw::testing
