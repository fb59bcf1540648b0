#pragma once
#include <string>

#include "common/Transcript.h"
#include "engine/RunContext.h"

namespace gw {

constexpr const char* kClientFilesStep = "Installing Glintwatch DLLs";
constexpr const char* kEnableClientStep = "Enabling Glintwatch Client";

struct ClientFolders {
  std::string client;   // game folder + "\gw"
  std::string pages;    // game folder + "\gw\htm"
  std::string library;  // game folder + "\gw\dll"
};

ClientFolders MakeClientFolders(const std::string& gameFolder);
void InstallClientFiles(TextView& view, const std::string& gameFolder, const ClientFolders& folders);
// The client files step over a game folder that is not there.
void ReportNoGameFolder(Transcript& out);
// Writes gwclgame.cfg; a failure ends the run's process with exit code 6.
void EnableGameClient(RunContext& run, const ClientFolders& folders);
// The end of a failed gwclgame.cfg step (`verb`: "create", "open", "write
// to"): its line, its box, exit code 6.
[[noreturn]] void FailGameConfiguration(RunContext& run, const char* verb);
// The gwclgame.cfg step when the file cannot be made at all: its label, then
// FailGameConfiguration(run, "create").
[[noreturn]] void FailCreatingGameConfiguration(RunContext& run);

}  // namespace gw
