/*
 * Models the firewall's COM calls over plain maps. Each call first asks the core whether it is
 * made to fail, then either returns that error as its HRESULT or hands out a numbered handle.
 * Objects and strings draw raw numbers from one counter: strings_ holds a string's text, objects_
 * holds an entry's index in applications (or the marker), roles_ names each object for the
 * released log, and pending_ gathers a new application's fields until Add copies them in. CloseRaw
 * undoes these maps and the live counters.
 */
#include "platform/model/ModelFirewall.h"

#include <algorithm>

namespace gw::model {

namespace {
// The largest size_t, so no index in applications can equal it; it marks objects that are not
// entries.
constexpr std::size_t kNotAnApplication = static_cast<std::size_t>(-1);
}

// The core's error number becomes the HRESULT unchanged; if it converts to zero, the callers' if
// (HResult hr = ...) tests treat the call as a success and go on.
bool ModelFirewall::Fails(const std::string& call, HResult* result) {
  // COM reports by HRESULT and leaves the thread's last error alone.
  const std::uint32_t lastError = core_.lastError;
  std::uint32_t error = 0;
  const bool fails = core_.ShouldFail(call, &error);
  core_.lastError = lastError;
  if (result != nullptr) *result = static_cast<HResult>(error);
  return fails;
}

// Gives the injected HRESULT only when the call is made to fail, and kSOk otherwise, so callers
// can test the result directly.
HResult ModelFirewall::Failure(const std::string& call) {
  HResult result = kSOk;
  return Fails(call, &result) ? result : kSOk;
}

// Objects and strings both take next_++, so no object shares a raw number with a string;
// liveObjects counts objects until CloseRaw erases them.
ComHandle ModelFirewall::NewObject(std::size_t slot, const char* role) {
  RawHandle raw = next_++;
  objects_[raw] = slot;
  roles_[raw] = role;
  ++liveObjects;
  return ComHandle(raw, this);
}

HResult ModelFirewall::CreateManager(ComHandle& manager) {
  if (HResult hr = Failure("CoCreateInstance:NetFwMgr")) return hr;
  manager = NewObject(kNotAnApplication, "manager");
  return kSOk;
}

// The parent handle is ignored, so any handle serves as the manager, policy or profile.
HResult ModelFirewall::GetLocalPolicy(const ComHandle&, ComHandle& policy) {
  if (HResult hr = Failure("get_LocalPolicy")) return hr;
  policy = NewObject(kNotAnApplication, "policy");
  return kSOk;
}

HResult ModelFirewall::GetCurrentProfile(const ComHandle&, ComHandle& profile) {
  if (HResult hr = Failure("get_CurrentProfile")) return hr;
  profile = NewObject(kNotAnApplication, "profile");
  return kSOk;
}

HResult ModelFirewall::GetFirewallEnabled(const ComHandle&, bool& enabled) {
  if (HResult hr = Failure("get_FirewallEnabled")) return hr;
  enabled = firewallEnabled;
  return kSOk;
}

HResult ModelFirewall::GetAuthorizedApplications(const ComHandle&, ComHandle& applications) {
  if (HResult hr = Failure("get_AuthorizedApplications")) return hr;
  applications = NewObject(kNotAnApplication, "applications");
  return kSOk;
}

// Matching is exact and case-sensitive on the wide path, and the first match wins; the handle
// keeps the index i, not the path, and GetEnabled reads applications at that index.
HResult ModelFirewall::Item(const ComHandle&, const BstrHandle& imagePath, ComHandle& application) {
  if (HResult hr = Failure("Item")) return hr;
  const std::wstring& path = strings_[imagePath.get()];
  for (std::size_t i = 0; i < applications.size(); ++i) {
    if (applications[i].imagePath == path) {
      application = NewObject(i, "entry");
      return kSOk;
    }
  }
  return static_cast<HResult>(0x80070002);  // not found
}

HResult ModelFirewall::GetEnabled(const ComHandle& application, bool& enabled) {
  if (HResult hr = Failure("get_Enabled")) return hr;
  // at() throws std::out_of_range for a handle that is not an entry, such as a manager handle
  // whose slot is kNotAnApplication.
  enabled = applications.at(objects_.at(application.get())).enabled;
  return kSOk;
}

HResult ModelFirewall::CreateAuthorizedApplication(ComHandle& application) {
  if (HResult hr = Failure("CoCreateInstance:NetFwAuthorizedApplication")) return hr;
  application = NewObject(kNotAnApplication, "new application");
  // An empty record with enabled true; the put calls fill it under this handle.
  pending_[application.get()] = {};
  return kSOk;
}

HResult ModelFirewall::PutProcessImageFileName(const ComHandle& application, const BstrHandle& path) {
  if (HResult hr = Failure("put_ProcessImageFileName")) return hr;
  pending_[application.get()].imagePath = strings_[path.get()];
  return kSOk;
}

HResult ModelFirewall::PutName(const ComHandle& application, const BstrHandle& name) {
  if (HResult hr = Failure("put_Name")) return hr;
  pending_[application.get()].name = strings_[name.get()];
  return kSOk;
}

HResult ModelFirewall::Add(const ComHandle&, const ComHandle& application) {
  if (HResult hr = Failure("Add")) return hr;
  // Copies the record, so later put calls on the same handle change only the pending record;
  // adding it twice gives two entries.
  applications.push_back(pending_[application.get()]);
  return kSOk;
}

HResult ModelFirewall::Remove(const ComHandle&, const BstrHandle& imagePath) {
  if (HResult hr = Failure("Remove")) return hr;
  const std::wstring& path = strings_[imagePath.get()];
  const std::size_t before = applications.size();
  applications.erase(std::remove_if(applications.begin(), applications.end(),
                                    [&path](const ModelFirewallApp& app) { return app.imagePath == path; }),
                     applications.end());
  // Every entry with that path goes, and not found is reported only when none was removed.
  return applications.size() == before ? static_cast<HResult>(0x80070002) : kSOk;
}

BstrHandle ModelFirewall::AllocString(const std::wstring& text) {
  // A failed allocation gives an empty handle; no error number is stored.
  if (Fails("SysAllocString")) return {};
  RawHandle raw = next_++;
  strings_[raw] = text;
  ++liveStrings;
  return BstrHandle(raw, this);
}

std::uint32_t ModelFirewall::StringLength(const BstrHandle& text) {
  auto found = strings_.find(text.get());
  return found == strings_.end() ? 0 : static_cast<std::uint32_t>(found->second.size());
}

// Closing an unknown string does nothing; for objects the role is logged and the pending record
// dropped, so a new application closed before Add leaves nothing behind.
void ModelFirewall::CloseRaw(HandleKind kind, RawHandle raw) {
  if (kind == HandleKind::Bstr) {
    auto found = strings_.find(raw);
    if (found == strings_.end()) return;
    // Each wide character is narrowed to a char by value in the log text.
    released.push_back("SysFreeString:" + std::string(found->second.begin(), found->second.end()));
    strings_.erase(found);
    --liveStrings;
    return;
  }
  released.push_back(roles_[raw]);
  roles_.erase(raw);
  if (objects_.erase(raw)) --liveObjects;
  pending_.erase(raw);
}

}  // namespace gw::model
