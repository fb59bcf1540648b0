#pragma once
#include <string>

#include "engine/RunHost.h"

namespace gw {

struct ClientFolders {
  std::string client;   // game folder + "\gw"
  std::string pages;    // game folder + "\gw\htm"
  std::string library;  // game folder + "\gw\dll"
};

ClientFolders MakeClientFolders(const std::string& gameFolder);
void InstallClientFiles(TextView& view, const std::string& gameFolder, const ClientFolders& folders);
// Writes gwclgame.cfg; a failure ends the process with exit code 6.
void EnableGameClient(RunHost& host, const ClientFolders& folders);
// The end of a failed gwclgame.cfg step (`verb`: "create", "open", "write
// to"): its line, its box, exit code 6.
[[noreturn]] void FailGameConfiguration(RunHost& host, const char* verb);

}  // namespace gw
