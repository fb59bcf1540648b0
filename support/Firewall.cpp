// The four firewall operations over the INetFwMgr family. Each failure shows
// its message (through ShowMessage, so never under no-display) and hands the
// HRESULT back; every interface and string obtained is released on the way
// out, in the order written below.
#include "support/Firewall.h"

#include <cstdint>
#include <cstdio>

#include "common/Messages.h"
#include "platform/Platform.h"

namespace gw {

namespace {

bool Failed(HResult hr) { return hr < 0; }

void ShowFailure(const char* what, HResult hr) {
  char text[128];
  // The HRESULT as its 32 bits, whatever the width of long.
  std::snprintf(text, sizeof text, "%s failed: 0x%08lx\n", what,
                static_cast<unsigned long>(static_cast<std::uint32_t>(hr)));
  ShowMessage(text);
}

// A program's entry in the list of authorised applications, by its image
// path; no entry when it is not listed (an answer, not a failure).
struct ListedApplication {
  ComHandle applications;
  BstrHandle path;
  ComHandle entry;
};

// A failure has shown its message and is handed back.
HResult LookUpApplication(const ComHandle& profile, const std::wstring& imagePath, ListedApplication& listed) {
  FirewallApi& firewall = Os().firewall;
  const HResult hr = firewall.GetAuthorizedApplications(profile, listed.applications);
  if (Failed(hr)) {
    ShowFailure("get_AuthorizedApplications", hr);
    return hr;
  }
  listed.path = firewall.AllocString(imagePath);
  if (!listed.path) {
    ShowFailure("SysAllocString", kEOutOfMemory);
    return kEOutOfMemory;
  }
  if (Failed(firewall.Item(listed.applications, listed.path, listed.entry))) listed.entry.Close();
  return kSOk;
}

}  // namespace

HResult WindowsFirewallGetProfile(ComHandle& profile) {
  FirewallApi& firewall = Os().firewall;
  profile = ComHandle();

  // No firewall service: no message, the caller sees the HRESULT.
  ComHandle manager;
  HResult hr = firewall.CreateManager(manager);
  if (Failed(hr)) return hr;

  ComHandle policy;
  hr = firewall.GetLocalPolicy(manager, policy);
  if (Failed(hr)) {
    ShowFailure("get_LocalPolicy", hr);
  } else {
    hr = firewall.GetCurrentProfile(policy, profile);
  }

  policy.Close();
  manager.Close();
  return hr;
}

HResult WindowsFirewallIsOn(const ComHandle& profile, bool& on) {
  on = false;
  bool enabled = false;
  HResult hr = Os().firewall.GetFirewallEnabled(profile, enabled);
  if (Failed(hr)) {
    ShowFailure("get_FirewallEnabled", hr);
    return hr;
  }
  on = enabled;
  return hr;
}

HResult WindowsFirewallAppIsEnabled(const ComHandle& profile, const std::wstring& imagePath, bool& enabled) {
  enabled = false;
  ListedApplication listed;
  HResult hr = LookUpApplication(profile, imagePath, listed);
  if (!Failed(hr) && listed.entry) {
    bool entryEnabled = false;
    hr = Os().firewall.GetEnabled(listed.entry, entryEnabled);
    if (Failed(hr)) {
      ShowFailure("get_Enabled", hr);
    } else {
      enabled = entryEnabled;
    }
  }
  listed.path.Close();
  listed.entry.Close();
  listed.applications.Close();
  return hr;
}

HResult WindowsFirewallAddApp(const ComHandle& profile, const std::wstring& imagePath, const std::wstring& name) {
  FirewallApi& firewall = Os().firewall;

  bool enabled = false;
  HResult hr = WindowsFirewallAppIsEnabled(profile, imagePath, enabled);
  if (Failed(hr)) {
    ShowFailure("WindowsFirewallAppIsEnabled", hr);
    return hr;
  }
  // A disabled entry counts as missing: a new one is added beside it.
  if (enabled) return hr;

  ComHandle applications;
  ComHandle application;
  BstrHandle pathString;
  BstrHandle nameString;
  do {
    hr = firewall.GetAuthorizedApplications(profile, applications);
    if (Failed(hr)) {
      ShowFailure("get_AuthorizedApplications", hr);
      break;
    }
    hr = firewall.CreateAuthorizedApplication(application);
    if (Failed(hr)) {
      ShowFailure("CoCreateInstance", hr);
      break;
    }
    pathString = firewall.AllocString(imagePath);
    if (!pathString) {
      hr = kEOutOfMemory;
      ShowFailure("SysAllocString", hr);
      break;
    }
    hr = firewall.PutProcessImageFileName(application, pathString);
    if (Failed(hr)) {
      ShowFailure("put_ProcessImageFileName", hr);
      break;
    }
    // An empty name is refused like an exhausted allocation.
    nameString = firewall.AllocString(name);
    if (!nameString || firewall.StringLength(nameString) == 0) {
      hr = kEOutOfMemory;
      ShowFailure("SysAllocString", hr);
      break;
    }
    hr = firewall.PutName(application, nameString);
    if (Failed(hr)) {
      ShowFailure("put_Name", hr);
      break;
    }
    hr = firewall.Add(applications, application);
    if (Failed(hr)) ShowFailure("Add", hr);
  } while (false);

  nameString.Close();
  pathString.Close();
  application.Close();
  applications.Close();
  return hr;
}

HResult WindowsFirewallRemoveApp(const ComHandle& profile, const std::wstring& imagePath) {
  ListedApplication listed;
  HResult hr = LookUpApplication(profile, imagePath, listed);
  if (!Failed(hr) && listed.entry) {  // not listed: nothing to take out
    listed.entry.Close();
    hr = Os().firewall.Remove(listed.applications, listed.path);
    if (Failed(hr)) ShowFailure("Remove", hr);
  }
  listed.path.Close();
  listed.applications.Close();
  return hr;
}

}  // namespace gw
