// STUB: replaced by the client-file steps.
#include "engine/ClientFiles.h"

namespace gw {
ClientFolders MakeClientFolders(const std::string& gameFolder) {
  return {gameFolder + "\\gw", gameFolder + "\\gw\\htm", gameFolder + "\\gw\\dll"};
}
void InstallClientFiles(TextView&, const std::string&, const ClientFolders&) {}
void EnableGameClient(RunHost&, const ClientFolders&) {}
}  // namespace gw
