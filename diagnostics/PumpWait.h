#pragma once

namespace gw {

// n rounds of (let pending events through, sleep 100 ms).
void PumpWait(int rounds);

}  // namespace gw
