/*
 * Declares the model registry: a public map from normalised key paths to values named in lower
 * case, open for direct setup and inspection, and the RegistryApi calls that reach it through
 * numbered key handles.
 */
#pragma once
// HKEY_LOCAL_MACHINE of the model: keys with typed values.
#include <map>
#include <string>

#include "platform/RegistryApi.h"
#include "platform/model/ModelCore.h"

namespace gw::model {

// The type number and raw bytes as stored; nothing checks that they agree.
struct ModelValue {
  std::uint32_t type = 0;
  std::string bytes;
};

class ModelRegistry : public RegistryApi {
 public:
  explicit ModelRegistry(ModelCore& core) : core_(core) {}

  // Keys by normalised path (lower case, no trailing separator).
  std::map<std::string, std::map<std::string, ModelValue>> keys;
  // Handles from OpenKey or CreateKey not yet closed.
  int openKeys = 0;

  static std::string Normalise(const std::string& path);
  bool HasKey(const std::string& path) const { return keys.count(Normalise(path)) != 0; }
  void SetDword(const std::string& key, const std::string& name, std::uint32_t value);
  const ModelValue* Value(const std::string& key, const std::string& name) const;
  // Erases only that key, leaving its subkeys and open handles; SetValue through such a handle
  // then returns 1018.
  void RemoveKey(const std::string& path) { keys.erase(Normalise(path)); }

  long OpenKey(const std::string& subKey, std::uint32_t access, KeyHandle& key) override;
  long CreateKey(const std::string& subKey, KeyHandle& key) override;
  long QueryDword(const KeyHandle& key, const std::string& name, std::uint32_t& value) override;
  long SetValue(const KeyHandle& key, const std::string& name, std::uint32_t type, const std::string& bytes) override;
  long DeleteValue(const KeyHandle& key, const std::string& name) override;
  long DeleteKey(const std::string& subKey) override;
  void CloseRaw(HandleKind kind, RawHandle raw) override;

 private:
  long Injected(const char* call);
  ModelCore& core_;
  std::map<RawHandle, std::string> handles_;
  // Raises by one for each opened key; numbers are never reused.
  RawHandle nextHandle_ = 0x200;
};

}  // namespace gw::model
