#pragma once
// A thin layer over the Windows Firewall. Failures show their message (unless
// no-display) and return the failing HRESULT; answers start false.
#include <string>

#include "platform/FirewallApi.h"

namespace gw {

HResult WindowsFirewallGetProfile(ComHandle& profile);
HResult WindowsFirewallIsOn(const ComHandle& profile, bool& on);
HResult WindowsFirewallAppIsEnabled(const ComHandle& profile, const std::wstring& imagePath, bool& enabled);
HResult WindowsFirewallAddApp(const ComHandle& profile, const std::wstring& imagePath, const std::wstring& name);
// Takes the image path's entry out of the authorised applications; an image
// path that is not listed is success (nothing to take out).
HResult WindowsFirewallRemoveApp(const ComHandle& profile, const std::wstring& imagePath);

}  // namespace gw
