// The registry facility on Windows: the behaviour shared with the model and
// the value types as Windows stores them.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"
#include "platform/behaviour/Registry_behaviour.h"
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinTestSupport.h"

namespace gw {
namespace {

using namespace win32;

// The process id keeps runs side by side from sharing a key; "types" in process 1234 gives
// SOFTWARE\GwWinTest-types-1234, which the raw check below opens under HKEY_LOCAL_MACHINE.
std::string ScratchKey(const char* label) {
  return std::string("SOFTWARE\\GwWinTest-") + label + "-" + std::to_string(::GetCurrentProcessId());
}

TEST(Win32Registry, BehavesAsTheModel) {
  behaviour::CheckRegistryBehaviour(Win32Platform(), ScratchKey("shared"));
}

TEST(Win32Registry, StoresValuesWithTheirTypes) {
  RegistryApi& registry = Win32RegistryApi();
  const std::string path = ScratchKey("types");
  KeyHandle key;
  // Creating Deeper must create path as well, so the OpenKey of path that follows succeeds only if
  // the parents were made.
  ASSERT_EQ(0, registry.CreateKey(path + "\\Deeper", key)) << "missing parents are created too";
  key.Close();
  ASSERT_EQ(0, registry.OpenKey(path, kKeyAllAccess, key));
  const std::string text = "C:\\Windows\\System32\\gwsvc.exe";
  // The terminating zero is passed as part of the data; the 29-character path is stored as 30
  // bytes, which the size check below expects.
  EXPECT_EQ(0, registry.SetValue(key, "UninstallString", kRegSz, text + '\0'));
  EXPECT_EQ(0, registry.SetValue(key, "NoModify", kRegDword, behaviour::DwordBytes(1)));

  // Read back through the Windows API directly, so the type and size are seen as Windows stores
  // them, not as the facility reports them.
  UniqueRegKey raw;
  ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, raw.put()));
  // Zero-filled, so the string built from it ends at the stored terminator.
  char buffer[64] = {};
  DWORD type = 0, size = sizeof buffer;
  ASSERT_EQ(ERROR_SUCCESS, ::RegQueryValueExA(raw.get(), "UninstallString", nullptr, &type,
                                              reinterpret_cast<BYTE*>(buffer), &size));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  EXPECT_EQ(text.size() + 1, size) << "the terminating zero is part of the value";
  EXPECT_EQ(text, std::string(buffer));
  DWORD dword = 0;
  size = sizeof dword;
  ASSERT_EQ(ERROR_SUCCESS,
            ::RegQueryValueExA(raw.get(), "NoModify", nullptr, &type, reinterpret_cast<BYTE*>(&dword), &size));
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  EXPECT_EQ(1u, dword);
  // Closed before the key is deleted.
  raw.reset();

  key.Close();
  // The child goes first, so path has no subkey left when its turn comes.
  EXPECT_EQ(0, registry.DeleteKey(path + "\\Deeper"));
  EXPECT_EQ(0, registry.DeleteKey(path));
}

}  // namespace
}  // namespace gw
