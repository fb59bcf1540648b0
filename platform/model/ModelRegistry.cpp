/*
 * Models the registry with keys and value names matched case-insensitively, each byte lowered with
 * std::tolower. Every Reg call first asks the core whether it is made to fail and returns that
 * error before any lookup. OpenKey and CreateKey hand out numbered handles that map to a
 * normalised key path. Value calls look the key up again through that path, so a key erased after
 * opening makes SetValue return 1018. openKeys counts handles until CloseRaw.
 */
#include "platform/model/ModelRegistry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace gw::model {

namespace {
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}
}  // namespace

// Trailing backslashes all go, e.g. "Software\\Foo\\\\" becomes "software\\foo", but doubled
// separators inside stay, so "a\\\\b" and "a\\b" are different keys.
std::string ModelRegistry::Normalise(const std::string& path) {
  std::string key = Lower(path);
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

long ModelRegistry::Injected(const char* call) {
  std::uint32_t error = 0;
  return core_.ShouldFail(call, &error) ? static_cast<long>(error) : 0;
}

// Four bytes in the machine's byte order, typed kRegDword; replaces any earlier value of that name
// whatever its type.
void ModelRegistry::SetDword(const std::string& key, const std::string& name, std::uint32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  keys[Normalise(key)][Lower(name)] = {kRegDword, bytes};
}

// The pointer points into keys and stays valid until that value or key is erased.
const ModelValue* ModelRegistry::Value(const std::string& key, const std::string& name) const {
  auto found = keys.find(Normalise(key));
  if (found == keys.end()) return nullptr;
  auto value = found->second.find(Lower(name));
  return value == found->second.end() ? nullptr : &value->second;
}

// The access argument is ignored; on failure key is left as it was.
long ModelRegistry::OpenKey(const std::string& subKey, std::uint32_t, KeyHandle& key) {
  if (long error = Injected("RegOpenKeyExA")) return error;
  std::string path = Normalise(subKey);
  if (keys.count(path) == 0) return 2;  // ERROR_FILE_NOT_FOUND
  RawHandle raw = nextHandle_++;
  handles_[raw] = path;
  ++openKeys;
  key = KeyHandle(raw, this);
  return 0;
}

long ModelRegistry::CreateKey(const std::string& subKey, KeyHandle& key) {
  if (long error = Injected("RegCreateKeyA")) return error;
  std::string path = Normalise(subKey);
  // Creates only this exact path, keeping an existing key's values; parent paths are not added.
  keys[path];
  RawHandle raw = nextHandle_++;
  handles_[raw] = path;
  ++openKeys;
  key = KeyHandle(raw, this);
  return 0;
}

// The stored type is not checked; a value shorter than four bytes fills the low-order end of a
// zeroed number, so an empty value reads 0.
long ModelRegistry::QueryDword(const KeyHandle& key, const std::string& name, std::uint32_t& value) {
  if (long error = Injected("RegQueryValueExA")) return error;
  auto handle = handles_.find(key.get());
  // A handle this registry does not hold, never issued or already closed, gets 6.
  if (handle == handles_.end()) return 6;
  const ModelValue* stored = Value(handle->second, name);
  if (stored == nullptr) return 2;
  if (stored->bytes.size() > 4) return 234;  // ERROR_MORE_DATA
  std::uint32_t read = 0;
  std::memcpy(&read, stored->bytes.data(), stored->bytes.size());
  value = read;
  return 0;
}

long ModelRegistry::SetValue(const KeyHandle& key, const std::string& name, std::uint32_t type,
                             const std::string& bytes) {
  if (long error = Injected("RegSetValueExA")) return error;
  auto handle = handles_.find(key.get());
  if (handle == handles_.end()) return 6;
  auto found = keys.find(handle->second);
  if (found == keys.end()) return 1018;  // ERROR_KEY_DELETED
  found->second[Lower(name)] = {type, bytes};
  return 0;
}

long ModelRegistry::DeleteValue(const KeyHandle& key, const std::string& name) {
  if (long error = Injected("RegDeleteValueA")) return error;
  auto handle = handles_.find(key.get());
  if (handle == handles_.end()) return 6;
  auto found = keys.find(handle->second);
  // A missing key and a missing value both give 2.
  if (found == keys.end() || found->second.erase(Lower(name)) == 0) return 2;
  return 0;
}

long ModelRegistry::DeleteKey(const std::string& subKey) {
  if (long error = Injected("RegDeleteKeyA")) return error;
  std::string path = Normalise(subKey);
  if (keys.count(path) == 0) return 2;
  // Only names that begin with the path plus a separator block it: "a" with "a\\b" gives 5, but
  // "ab" does not; open handles never block.
  std::string prefix = path + "\\";
  for (const auto& other : keys)
    if (other.first.compare(0, prefix.size(), prefix) == 0) return 5;  // has subkeys
  keys.erase(path);
  return 0;
}

void ModelRegistry::CloseRaw(HandleKind, RawHandle raw) {
  // An unknown raw number changes nothing.
  if (handles_.erase(raw)) --openKeys;
}

}  // namespace gw::model
