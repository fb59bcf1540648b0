#pragma once
// The firewall of the model: a profile with authorised applications. Any of
// its calls fails through the core's FailCall, by its COM name, with the
// error as its HRESULT.
#include <map>
#include <string>
#include <vector>

#include "platform/FirewallApi.h"
#include "platform/model/ModelCore.h"

namespace gw::model {

struct ModelFirewallApp {
  std::wstring imagePath;
  std::wstring name;
  bool enabled = true;
};

class ModelFirewall : public FirewallApi {
 public:
  explicit ModelFirewall(ModelCore& core) : core_(core) {}

  bool firewallEnabled = true;
  std::vector<ModelFirewallApp> applications;
  // The calls' names for FailCall: "CoCreateInstance:NetFwMgr",
  // "get_LocalPolicy", "get_CurrentProfile", "get_FirewallEnabled",
  // "get_AuthorizedApplications", "Item", "get_Enabled",
  // "CoCreateInstance:NetFwAuthorizedApplication", "put_ProcessImageFileName",
  // "put_Name", "Add", "Remove" (they return the error, a failing HRESULT), and
  // "SysAllocString" (it gives null; its error is not used).
  int liveObjects = 0;
  int liveStrings = 0;
  // Releases in order: the object's role ("manager", "policy", "profile",
  // "applications", "entry", "new application") or "SysFreeString:<text>".
  std::vector<std::string> released;

  HResult CreateManager(ComHandle& manager) override;
  HResult GetLocalPolicy(const ComHandle& manager, ComHandle& policy) override;
  HResult GetCurrentProfile(const ComHandle& policy, ComHandle& profile) override;
  HResult GetFirewallEnabled(const ComHandle& profile, bool& enabled) override;
  HResult GetAuthorizedApplications(const ComHandle& profile, ComHandle& applications) override;
  HResult Item(const ComHandle& applications, const BstrHandle& imagePath, ComHandle& application) override;
  HResult GetEnabled(const ComHandle& application, bool& enabled) override;
  HResult CreateAuthorizedApplication(ComHandle& application) override;
  HResult PutProcessImageFileName(const ComHandle& application, const BstrHandle& path) override;
  HResult PutName(const ComHandle& application, const BstrHandle& name) override;
  HResult Add(const ComHandle& applications, const ComHandle& application) override;
  HResult Remove(const ComHandle& applications, const BstrHandle& imagePath) override;
  BstrHandle AllocString(const std::wstring& text) override;
  std::uint32_t StringLength(const BstrHandle& text) override;
  void CloseRaw(HandleKind kind, RawHandle raw) override;

 private:
  // Whether `call` is made to fail, and with which HRESULT.
  bool Fails(const std::string& call, HResult* result = nullptr);
  HResult Failure(const std::string& call);
  ComHandle NewObject(std::size_t slot, const char* role);
  ModelCore& core_;
  std::map<RawHandle, std::wstring> strings_;
  std::map<RawHandle, std::size_t> objects_;  // raw -> application index or marker
  std::map<RawHandle, std::string> roles_;
  std::map<RawHandle, ModelFirewallApp> pending_;  // new entries not yet added
  RawHandle next_ = 0x500;
};

}  // namespace gw::model
