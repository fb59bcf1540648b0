// HKEY_LOCAL_MACHINE through advapi32. A 32-bit process on 64-bit Windows gets
// the 32-bit view of SOFTWARE from the system itself.
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinHandle.h"

namespace gw {

namespace {

using namespace win32;

// Turns the stored raw value back into the HKEY that OpenKey or CreateKey wrapped.
HKEY Raw(const KeyHandle& key) { return FromRaw<HKEY>(key.get()); }

class Win32Registry final : public RegistryApi {
 public:
  // Opens a subkey of HKEY_LOCAL_MACHINE only. key is assigned only on ERROR_SUCCESS, so after a
  // failure it keeps what it held, and the Win32 status code is returned unchanged.
  long OpenKey(const std::string& subKey, std::uint32_t access, KeyHandle& key) override {
    HKEY opened = nullptr;
    const LONG result = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, access, &opened);
    // The handle records this object as its closer, so CloseRaw below is what releases the key.
    if (result == ERROR_SUCCESS) key = KeyHandle(ToRaw(opened), this);
    return result;
  }

  long CreateKey(const std::string& subKey, KeyHandle& key) override {
    HKEY created = nullptr;
    const LONG result = ::RegCreateKeyA(HKEY_LOCAL_MACHINE, subKey.c_str(), &created);
    if (result == ERROR_SUCCESS) key = KeyHandle(ToRaw(created), this);
    return result;
  }

  // Reads into a four-byte buffer without asking for the value's type. Data larger than four bytes
  // fails with the registry's error code and leaves value untouched.
  long QueryDword(const KeyHandle& key, const std::string& name, std::uint32_t& value) override {
    DWORD data = 0;
    DWORD size = sizeof data;
    const LONG result =
        ::RegQueryValueExA(Raw(key), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size);
    if (result == ERROR_SUCCESS) value = data;
    return result;
  }

  // bytes goes in as the raw data with its exact length, so a string value's terminating zero must
  // already be part of it.
  long SetValue(const KeyHandle& key, const std::string& name, std::uint32_t type, const std::string& bytes) override {
    return ::RegSetValueExA(Raw(key), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                            static_cast<DWORD>(bytes.size()));
  }

  long DeleteValue(const KeyHandle& key, const std::string& name) override {
    return ::RegDeleteValueA(Raw(key), name.c_str());
  }

  long DeleteKey(const std::string& subKey) override { return ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, subKey.c_str()); }

  // Every handle this object hands out is a key, so the kind is not checked, and RegCloseKey's
  // result is dropped.
  void CloseRaw(HandleKind, RawHandle raw) override {
    KeepingLastError([raw] { ::RegCloseKey(FromRaw<HKEY>(raw)); });
  }
};

}  // namespace

RegistryApi& Win32RegistryApi() {
  static Win32Registry registry;
  return registry;
}

}  // namespace gw
