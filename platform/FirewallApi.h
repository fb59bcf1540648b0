#pragma once
// The Windows Firewall COM objects (INetFwMgr family), one call each.
// COM is initialised by the application before any of these run.
#include <cstdint>
#include <string>

#include "platform/Handle.h"

namespace gw {

using HResult = std::int32_t;
constexpr HResult kSOk = 0;
constexpr HResult kEOutOfMemory = static_cast<HResult>(0x8007000E);
constexpr HResult kEFail = static_cast<HResult>(0x80004005);

class FirewallApi : public HandleCloser {
 public:
  virtual ~FirewallApi() = default;
  // CoCreateInstance(CLSID_NetFwMgr, IID_INetFwMgr, CLSCTX_INPROC_SERVER).
  virtual HResult CreateManager(ComHandle& manager) = 0;
  virtual HResult GetLocalPolicy(const ComHandle& manager, ComHandle& policy) = 0;
  virtual HResult GetCurrentProfile(const ComHandle& policy, ComHandle& profile) = 0;
  virtual HResult GetFirewallEnabled(const ComHandle& profile, bool& enabled) = 0;
  virtual HResult GetAuthorizedApplications(const ComHandle& profile, ComHandle& applications) = 0;
  virtual HResult Item(const ComHandle& applications, const BstrHandle& imagePath, ComHandle& application) = 0;
  virtual HResult GetEnabled(const ComHandle& application, bool& enabled) = 0;
  // CoCreateInstance(CLSID_NetFwAuthorizedApplication, IID_INetFwAuthorizedApplication).
  virtual HResult CreateAuthorizedApplication(ComHandle& application) = 0;
  virtual HResult PutProcessImageFileName(const ComHandle& application, const BstrHandle& path) = 0;
  virtual HResult PutName(const ComHandle& application, const BstrHandle& name) = 0;
  virtual HResult Add(const ComHandle& applications, const ComHandle& application) = 0;
  // INetFwAuthorizedApplications::Remove: the entry of that image path goes.
  virtual HResult Remove(const ComHandle& applications, const BstrHandle& imagePath) = 0;
  // SysAllocString; empty on exhaustion.
  virtual BstrHandle AllocString(const std::wstring& text) = 0;
  virtual std::uint32_t StringLength(const BstrHandle& text) = 0;
};

}  // namespace gw
