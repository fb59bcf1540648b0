#pragma once
// The real Windows facilities, one process-wide instance of each. Win32Platform()
// (platform/Platform.h) bundles them with the toolkit's message boxes.
// This header does not include windows.h: the tests and the aggregator reach
// the facilities through their interfaces only.
#include <string>

#include "platform/FileSystemApi.h"
#include "platform/FirewallApi.h"
#include "platform/RegistryApi.h"
#include "platform/ServiceApi.h"
#include "platform/SocketApi.h"
#include "platform/SystemApi.h"
#include "platform/TrustApi.h"

namespace gw {

SystemApi& Win32SystemApi();          // Win32System.cpp
FileSystemApi& Win32FileSystemApi();  // Win32Files.cpp
ServiceApi& Win32ServiceApi();        // Win32Services.cpp
RegistryApi& Win32RegistryApi();      // Win32Registry.cpp
SocketApi& Win32SocketApi();          // Win32Sockets.cpp
FirewallApi& Win32FirewallApi();      // Win32Firewall.cpp
TrustApi& Win32TrustApi();            // Win32Trust.cpp

// MultiByteToWideChar(CP_ACP) of a narrow path or name; the firewall layer's
// AnsiToWide on Windows.
std::wstring Win32AnsiToWide(const std::string& text);  // Win32System.cpp

}  // namespace gw
