// The real Windows facilities as one platform.
#include "platform/Platform.h"
#include "platform/WxUi.h"
#include "platform/win32/Win32Facilities.h"

namespace gw {

Platform& Win32Platform() {
  static WxUi ui;
  static Platform platform{Win32SystemApi(), Win32FileSystemApi(), Win32ServiceApi(), Win32RegistryApi(),
                           Win32SocketApi(), Win32FirewallApi(),   Win32TrustApi(),   ui};
  return platform;
}

}  // namespace gw
