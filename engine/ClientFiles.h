#pragma once
#include <string>

#include "engine/RunSteps.h"

namespace gw {

struct ClientFolders {
  std::string client;   // game folder + "\gw"
  std::string pages;    // game folder + "\gw\htm"
  std::string library;  // game folder + "\gw\dll"
};

ClientFolders MakeClientFolders(const std::string& gameFolder);
void InstallClientFiles(TextView& view, const std::string& gameFolder, const ClientFolders& folders);
// Writes gwclgame.cfg; a failure ends the run's process with exit code 6.
void EnableGameClient(RunContext& run, const ClientFolders& folders);
// The end of a failed gwclgame.cfg step (`verb`: "create", "open", "write
// to"): its line, its box, exit code 6.
[[noreturn]] void FailGameConfiguration(RunContext& run, const char* verb);

}  // namespace gw
