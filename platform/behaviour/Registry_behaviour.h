#pragma once
// What the program relies on from HKEY_LOCAL_MACHINE, checked the same way
// against the in-memory model and against Windows (under Wine). `scratchKey`
// names a key below an existing one that does not exist yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/Platform.h"

namespace gw::behaviour {

constexpr long kRegOk = 0;
constexpr long kRegNotFound = 2;
constexpr long kRegAccessDenied = 5;
constexpr long kRegMoreData = 234;
constexpr std::uint32_t kRegBinary = 3;

inline std::string DwordBytes(std::uint32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(&bytes[0], &value, 4);
  return bytes;
}

inline void CheckRegistryBehaviour(Platform& os, const std::string& scratchKey) {
  RegistryApi& registry = os.registry;
  const std::string childKey = scratchKey + "\\Child";

  KeyHandle key;
  EXPECT_EQ(kRegNotFound, registry.OpenKey(scratchKey, kKeyQueryValue, key));
  EXPECT_FALSE(key);
  ASSERT_EQ(kRegOk, registry.CreateKey(scratchKey, key));
  ASSERT_TRUE(key);

  // DWORD values, found by name in any case.
  EXPECT_EQ(kRegOk, registry.SetValue(key, "Version", kRegDword, DwordBytes(0x01020304)));
  std::uint32_t value = 0;
  EXPECT_EQ(kRegOk, registry.QueryDword(key, "VERSION", value));
  EXPECT_EQ(0x01020304u, value);

  value = 77;
  EXPECT_EQ(kRegNotFound, registry.QueryDword(key, "Missing", value));
  EXPECT_EQ(77u, value) << "left alone on failure";

  // A value longer than four bytes does not fit the DWORD read.
  EXPECT_EQ(kRegOk, registry.SetValue(key, "Name", kRegSz, std::string("hello", 6)));
  EXPECT_EQ(kRegMoreData, registry.QueryDword(key, "Name", value));
  // A shorter one fills the low bytes.
  EXPECT_EQ(kRegOk, registry.SetValue(key, "Short", kRegBinary, std::string("\x34\x12", 2)));
  EXPECT_EQ(kRegOk, registry.QueryDword(key, "Short", value));
  EXPECT_EQ(0x1234u, value);

  EXPECT_EQ(kRegOk, registry.DeleteValue(key, "version"));
  EXPECT_EQ(kRegNotFound, registry.DeleteValue(key, "Version"));
  EXPECT_EQ(kRegNotFound, registry.QueryDword(key, "Version", value));
  key.Close();

  // A fresh open sees what was written, through any case of the path.
  std::string otherCase = scratchKey;
  std::transform(otherCase.begin(), otherCase.end(), otherCase.begin(),
                 [](unsigned char c) { return std::islower(c) ? std::toupper(c) : std::tolower(c); });
  KeyHandle reopened;
  ASSERT_EQ(kRegOk, registry.OpenKey(otherCase, kKeyQueryValue, reopened));
  EXPECT_EQ(kRegOk, registry.QueryDword(reopened, "short", value));
  EXPECT_EQ(0x1234u, value);
  reopened.Close();

  KeyHandle child;
  ASSERT_EQ(kRegOk, registry.CreateKey(childKey, child));
  child.Close();
  EXPECT_EQ(kRegAccessDenied, registry.DeleteKey(scratchKey)) << "a key with a subkey stays";
  EXPECT_EQ(kRegOk, registry.DeleteKey(childKey));
  EXPECT_EQ(kRegOk, registry.DeleteKey(scratchKey));
  EXPECT_EQ(kRegNotFound, registry.OpenKey(scratchKey, kKeyQueryValue, reopened));
  EXPECT_EQ(kRegNotFound, registry.DeleteKey(scratchKey));
}

}  // namespace gw::behaviour
