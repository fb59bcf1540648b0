#pragma once
// HKEY_LOCAL_MACHINE of the 32-bit view the program sees. Results are Windows
// error codes (0 = ERROR_SUCCESS), as the Reg* calls return them.
#include <cstdint>
#include <string>

#include "platform/Handle.h"

namespace gw {

constexpr std::uint32_t kKeyQueryValue = 0x0001;
constexpr std::uint32_t kKeyAllAccess = 0xF003F;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegDword = 4;

class RegistryApi : public HandleCloser {
 public:
  virtual ~RegistryApi() = default;
  // RegOpenKeyExA(HKLM, subKey, 0, access).
  virtual long OpenKey(const std::string& subKey, std::uint32_t access, KeyHandle& key) = 0;
  // RegCreateKeyA(HKLM, subKey).
  virtual long CreateKey(const std::string& subKey, KeyHandle& key) = 0;
  // RegQueryValueExA of a 4-byte value.
  virtual long QueryDword(const KeyHandle& key, const std::string& name, std::uint32_t& value) = 0;
  // RegSetValueExA with the given type and bytes (a string's terminating zero
  // is part of `bytes` when the caller counts it).
  virtual long SetValue(const KeyHandle& key, const std::string& name, std::uint32_t type,
                        const std::string& bytes) = 0;
  virtual long DeleteValue(const KeyHandle& key, const std::string& name) = 0;
  // RegDeleteKeyA(HKLM, subKey): fails on a key that has subkeys.
  virtual long DeleteKey(const std::string& subKey) = 0;
};

}  // namespace gw
