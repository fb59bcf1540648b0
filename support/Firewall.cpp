// STUB: replaced by the firewall layer.
#include "support/Firewall.h"

namespace gw {
HResult WindowsFirewallGetProfile(ComHandle&) { return kEFail; }
HResult WindowsFirewallIsOn(const ComHandle&, bool& on) { on = false; return kEFail; }
HResult WindowsFirewallAppIsEnabled(const ComHandle&, const std::wstring&, bool& enabled) { enabled = false; return kEFail; }
HResult WindowsFirewallAddApp(const ComHandle&, const std::wstring&, const std::wstring&) { return kEFail; }
std::wstring AnsiToWide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
}  // namespace gw
