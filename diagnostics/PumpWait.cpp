#include "diagnostics/PumpWait.h"

#include "platform/Platform.h"

namespace gw {

// Waits about rounds tenths of a second, pumping UI messages before each sleep; zero or fewer
// rounds return at once.
void PumpWait(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    Os().ui.Pump();
    Os().system.Sleep(100);
  }
}

}  // namespace gw
