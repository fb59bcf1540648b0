/*
 * Keeps the model's single catalogue of call names, each tagged with the kind of failure it can be
 * given, and answers lookups against it. Catalogue builds the list once as a function-local
 * static, ModelCalls hands that same list out, and FindModelCall indexes it in a hash map built
 * from it on first use. The map's keys are string_views into the catalogue's entries, so they
 * point at string literals that live for the whole program. ModelCore checks every name it is
 * asked to fail, record or count against FindModelCall, so a name missing here is refused there.
 */
#include "platform/model/ModelCalls.h"

#include <unordered_map>

namespace gw::model {

namespace {

// A name with a suffix after ':' is one Windows call the model tells apart by
// its use (e.g. "CreateFileA:read" and "CreateFileA:write").
const std::vector<ModelCall>& Catalogue() {
  // Order here carries no meaning for lookups. A name listed twice would stay twice in the vector
  // but reach the map only once, because emplace keeps the first entry; EachNameIsListedOnce in
  // the tests guards against that.
  static const std::vector<ModelCall> calls = {
    // system
    {"FormatMessageA", CallKind::Win32},
    {"GetSystemDirectoryA", CallKind::Win32},
    {"IsWow64Process", CallKind::Win32},
    {"RtlGenRandom", CallKind::Win32},
    {"CreateMutexA", CallKind::Win32},
    {"WaitForSingleObject", CallKind::Win32},
    {"AllocateAndInitializeSid", CallKind::Win32},
    {"CheckTokenMembership", CallKind::Win32},
    {"OpenProcessToken", CallKind::Win32},
    {"LookupPrivilegeValueA", CallKind::Win32},
    {"AdjustTokenPrivileges", CallKind::Win32},
    {"EnumProcesses", CallKind::Win32},
    {"OpenProcess", CallKind::Win32},
    {"EnumProcessModules", CallKind::Win32},
    {"AttachConsole", CallKind::Win32},
    {"Sleep", CallKind::Recorded},
    {"wxKill", CallKind::Recorded},
    // files
    {"WriteFile", CallKind::Win32},
    {"CloseHandle:file", CallKind::Win32},
    {"GetFileAttributesA", CallKind::Win32},
    {"GetFileAttributesA:dir", CallKind::Win32},
    {"CreateDirectoryA", CallKind::Win32},
    {"RemoveDirectoryA", CallKind::Win32},
    {"DeleteFileA", CallKind::Win32},
    {"CreateFileA:write", CallKind::Win32},
    {"CreateFileA:read", CallKind::Win32},
    {"CreateFileW:new", CallKind::Win32},
    {"CreateFileW:folder", CallKind::Win32},
    {"GetFileAttributesW", CallKind::Win32},
    {"AppendFile", CallKind::Win32},
    {"MoveFileExA", CallKind::Win32},
    {"MoveFileExA:reboot", CallKind::Win32},
    {"CopyFileA", CallKind::Win32},
    {"GetNamedSecurityInfoA", CallKind::Win32},
    // services
    {"OpenSCManagerA", CallKind::Win32},
    {"OpenServiceA", CallKind::Win32},
    {"CreateServiceA", CallKind::Win32},
    {"ControlService", CallKind::Win32},
    {"QueryServiceStatus", CallKind::Win32},
    {"StartServiceA", CallKind::Win32},
    {"DeleteService", CallKind::Win32},
    {"CloseServiceHandle", CallKind::Recorded},
    // registry
    {"RegOpenKeyExA", CallKind::Win32},
    {"RegCreateKeyA", CallKind::Win32},
    {"RegQueryValueExA", CallKind::Win32},
    {"RegSetValueExA", CallKind::Win32},
    {"RegDeleteValueA", CallKind::Win32},
    {"RegDeleteKeyA", CallKind::Win32},
    // sockets
    {"WSAStartup", CallKind::Socket},
    {"socket", CallKind::Socket},
    {"ioctlsocket", CallKind::Socket},
    {"setsockopt", CallKind::Socket},
    {"bind", CallKind::Socket},
    {"sendto", CallKind::Socket},
    {"recvfrom", CallKind::Socket},
    {"closesocket", CallKind::Recorded},
    // firewall
    {"CoCreateInstance:NetFwMgr", CallKind::Com},
    {"get_LocalPolicy", CallKind::Com},
    {"get_CurrentProfile", CallKind::Com},
    {"get_FirewallEnabled", CallKind::Com},
    {"get_AuthorizedApplications", CallKind::Com},
    {"Item", CallKind::Com},
    {"get_Enabled", CallKind::Com},
    {"CoCreateInstance:NetFwAuthorizedApplication", CallKind::Com},
    {"put_ProcessImageFileName", CallKind::Com},
    {"put_Name", CallKind::Com},
    {"Add", CallKind::Com},
    {"Remove", CallKind::Com},
    {"SysAllocString", CallKind::Com},
    // signatures
    {"CryptQueryObject", CallKind::Win32},
    {"CryptMsgGetParam", CallKind::Win32},
    {"CertFindCertificateInStore", CallKind::Win32},
    {"CertGetNameStringA", CallKind::Win32},
    {"CryptDecodeObject:signer", CallKind::Win32},
    {"CryptDecodeObject:time", CallKind::Win32},
    {"CryptVerifySignature", CallKind::Win32},
    {"CertGetCertificateChain", CallKind::Win32},
    {"WinVerifyTrust", CallKind::Recorded},
    {"CertVerifyTimeValidity", CallKind::Recorded},
  };
  // Callers share the one list by reference; C++ builds a local static once, even with several
  // threads calling at the same time.
  return calls;
}

}  // namespace

const std::vector<ModelCall>& ModelCalls() { return Catalogue(); }

// The match is exact and case-sensitive, so "openservicea" and a split call's bare name such as
// "CreateFileA" both miss. `kind` may be null when only membership matters, and on a miss it is
// left untouched.
bool FindModelCall(std::string_view name, CallKind* kind) {
  // Every model call looks itself up: a map, not a walk down the list.
  static const std::unordered_map<std::string_view, CallKind> byName = [] {
    // The lambda runs only on the first call, after Catalogue has built its list.
    std::unordered_map<std::string_view, CallKind> map;
    // For a repeated name, emplace leaves the first kind in place and drops the later one.
    for (const ModelCall& call : Catalogue()) map.emplace(call.name, call.kind);
    return map;
  }();
  const auto found = byName.find(name);
  if (found == byName.end()) return false;
  if (kind != nullptr) *kind = found->second;
  return true;
}

}  // namespace gw::model
