// STUB: replaced by the service test sequence.
#include "diagnostics/TestSequence.h"

namespace gw {
void RunServiceTests(TestRunHost& host) {
  host.EnableCopy();
  host.EnableOk();
}
}  // namespace gw
