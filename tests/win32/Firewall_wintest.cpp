// The firewall layer against the system's firewall objects. Under Wine these
// are a stub that answers S_OK and stores nothing; the test checks what holds
// everywhere and prints the answers for tests/wine/test_firewall.sh.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/SetupOptions.h"
#include "platform/Platform.h"
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinApi.h"
#include "support/Firewall.h"

#include <ole2.h>

namespace gw {
namespace {

unsigned long Hex(HResult hr) { return static_cast<unsigned long>(static_cast<std::uint32_t>(hr)); }

class Win32Firewall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    options.noDisplay = true;  // a failure's box would wait for a click
  }
  void TearDown() override { ::CoUninitialize(); }
  SetupOptions options;
  SettingsScope settings{options};
  PlatformScope platform{Win32Platform()};
  FirewallApi& firewall = Win32FirewallApi();
};

TEST_F(Win32Firewall, StringsKnowTheirLength) {
  BstrHandle empty = firewall.AllocString(L"");
  ASSERT_TRUE(empty);
  EXPECT_EQ(0u, firewall.StringLength(empty));
  BstrHandle name = firewall.AllocString(L"GlntWchA");
  ASSERT_TRUE(name);
  EXPECT_EQ(8u, firewall.StringLength(name));
}

TEST_F(Win32Firewall, FourOperations) {
  const std::wstring image = L"C:\\windows\\system32\\GlntWchA.exe";
  ComHandle profile;
  const HResult got = WindowsFirewallGetProfile(profile);
  std::printf("firewall: GetProfile hr=0x%08lx profile=%d\n", Hex(got), profile ? 1 : 0);
  // Every system since the firewall's introduction has the objects.
  ASSERT_EQ(kSOk, got);
  ASSERT_TRUE(profile);

  bool on = true;
  const HResult onHr = WindowsFirewallIsOn(profile, on);
  std::printf("firewall: IsOn hr=0x%08lx on=%d\n", Hex(onHr), on ? 1 : 0);
  if (onHr < 0) {
    EXPECT_FALSE(on);
  }

  bool enabled = true;
  const HResult askHr = WindowsFirewallAppIsEnabled(profile, image, enabled);
  std::printf("firewall: AppIsEnabled hr=0x%08lx enabled=%d\n", Hex(askHr), enabled ? 1 : 0);
  if (askHr < 0) {
    EXPECT_FALSE(enabled);
  }

  const HResult addHr = WindowsFirewallAddApp(profile, image, L"GlntWchA");
  std::printf("firewall: AddApp hr=0x%08lx\n", Hex(addHr));

  enabled = true;
  const HResult againHr = WindowsFirewallAppIsEnabled(profile, image, enabled);
  std::printf("firewall: AppIsEnabled after AddApp hr=0x%08lx enabled=%d\n", Hex(againHr), enabled ? 1 : 0);

  // An empty name is refused before anything is added.
  const HResult emptyHr = WindowsFirewallAddApp(profile, L"C:\\windows\\system32\\GlntWchB.exe", L"");
  std::printf("firewall: AddApp with empty name hr=0x%08lx\n", Hex(emptyHr));
  bool other = true;
  WindowsFirewallAppIsEnabled(profile, L"C:\\windows\\system32\\GlntWchB.exe", other);
  if (!other) {
    EXPECT_EQ(kEOutOfMemory, emptyHr);
  }
}

}  // namespace
}  // namespace gw
