// STUB: replaced by the UDP exchanges.
#include "diagnostics/ServicePackets.h"

namespace gw {
SocketHandle OpenTestSocket(TextView&) { return {}; }
bool SendRequest(TextView&, const SocketHandle&, std::uint32_t, const std::string&) { return false; }
std::string VersionRequest() { return "v"; }
std::string StartRequest(const std::string& servicePath) { return "l" + servicePath; }
std::string LoadRequest(const std::string& driverPath) { return "L" + driverPath; }
Reply AwaitReply(TextView&, const SocketHandle&, std::uint32_t, std::uint32_t) { return {}; }
void HandleVersionReplyA(TextView&, const Reply&) {}
void HandleVersionReplyB(TextView&, const Reply&) {}
StartReplyKind HandleStartReply(TextView&, const Reply&) { return StartReplyKind::Unknown; }
}  // namespace gw
