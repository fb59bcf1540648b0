#include "support/FolderSafety.h"

#include <cctype>
#include <vector>

#include "common/SetupLog.h"
#include "platform/NarrowPath.h"
#include "platform/Platform.h"

namespace gw {

namespace {

bool IsTrusted(const std::string& sid) {
  return sid == kSystemSid || sid == kAdministratorsSid || sid == kTrustedInstallerSid;
}

// A SID as support staff recognise it in the log.
std::string Describe(const std::string& sid) {
  static const struct {
    const char* sid;
    const char* name;
  } kKnown[] = {
      {"S-1-1-0", "Everyone"},         {"S-1-5-11", "Authenticated Users"}, {"S-1-5-32-545", "Users"},
      {"S-1-5-4", "INTERACTIVE"},      {"S-1-5-32-546", "Guests"},          {"S-1-5-32-547", "Power Users"},
      {"S-1-3-0", "CREATOR OWNER"},    {"S-1-3-1", "CREATOR GROUP"},        {"S-1-5-6", "SERVICE"},
      {"S-1-5-3", "BATCH"},            {"S-1-5-7", "ANONYMOUS LOGON"},
  };
  if (sid.empty()) return "an account that cannot be read";
  for (const auto& known : kKnown)
    if (sid == known.sid) return Format("%s (%s)", known.name, sid.c_str());
  return sid;
}

// "C:\a\b" -> "C:\a\b", "C:\a", "C:\": the folder first, then each folder
// above it. Empty when the path is not a plain full path on a drive, which
// nothing here can reason about (a share, a device path, a stream, "." or
// ".." on the way).
std::vector<std::string> FolderAndAncestors(std::string folder) {
  // Trail bytes of double-byte characters are 0x40 and above: neither '/'
  // nor ':' can be one, but '\\' can.
  for (char& c : folder)
    if (c == '/') c = '\\';
  while (folder.size() > 3 && LastPathSeparator(folder) == folder.size() - 1) folder.pop_back();
  if (folder.size() < 3 || !std::isalpha(static_cast<unsigned char>(folder[0])) || folder[1] != ':' ||
      folder[2] != '\\')
    return {};
  if (folder.find(':', 2) != std::string::npos) return {};
  std::vector<std::string> chain;
  while (folder.size() > 3) {
    const std::string::size_type cut = LastPathSeparator(folder);
    const std::string name = folder.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return {};
    chain.push_back(folder);
    folder.resize(cut == 2 ? 3 : cut);
  }
  chain.push_back(folder);
  return chain;
}

}  // namespace

std::string WhyOthersCanChange(const std::string& path, const FileSecurity& security, FolderRole role) {
  if (!IsTrusted(security.owner)) return Format("\"%s\" is owned by %s", path.c_str(), Describe(security.owner).c_str());
  if (!security.hasAccessList) return Format("\"%s\" has no access list, so everyone may change it", path.c_str());
  const std::uint32_t counted = role == FolderRole::Holder ? kChangingRights : kAncestorChangingRights;
  for (const AccessEntry& entry : security.entries) {
    if (!entry.allows || (entry.rights & counted) == 0) continue;
    if (role == FolderRole::Ancestor && entry.inheritOnly) continue;
    const std::string& trustee = entry.trustee == kCreatorOwnerSid ? security.owner : entry.trustee;
    if (!IsTrusted(trustee))
      return Format("%s may change \"%s\"", Describe(entry.trustee).c_str(), path.c_str());
  }
  return {};
}

std::string WhyFolderIsNotSafe(const std::string& folder) {
  const std::vector<std::string> chain = FolderAndAncestors(folder);
  if (chain.empty()) return Format("\"%s\" is not a full path on a local drive", folder.c_str());
  FileSystemApi& files = Os().files;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::string& path = chain[i];
    // A link's own access list says nothing about where it leads, and it
    // can be pointed elsewhere later.
    if (files.Inspect(path).reparsePoint)
      return Format("\"%s\" is a symbolic link or junction", path.c_str());
    FileSecurity security;
    if (!files.ReadSecurity(path, security))
      return Format("the access rights of \"%s\" cannot be read", path.c_str());
    const std::string why = WhyOthersCanChange(path, security, i == 0 ? FolderRole::Holder : FolderRole::Ancestor);
    if (!why.empty()) return why;
  }
  return {};
}

}  // namespace gw
