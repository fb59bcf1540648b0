#include "engine/InstallChecks.h"

#include <string>

#include "common/Messages.h"
#include "common/SetupLog.h"
#include "common/SetupOptions.h"
#include "engine/ClientFiles.h"
#include "platform/Platform.h"
#include "support/Authenticity.h"
#include "support/Payload.h"
#include "support/SystemPaths.h"

namespace gw {

namespace {

// The new GlntWchA.exe waits under this name beside the old one.
constexpr const char* kStagedSuffix = ".gwnew";

// Missing, a file, an empty name, a share that does not answer, or a game
// folder whose "gw" is a file: the client file steps would find no folder to
// write into and gwclgame.cfg could not be created. Their lines, box and
// exit code come here, before anything is stopped, instead of after; a
// folder that cannot be used reads the same whichever way it cannot be.
void CheckGameFolder(RunContext& run) {
  const SetupOptions& options = Options();
  if (!options.installDlls) return;
  FileSystemApi& files = Os().files;
  const ClientFolders folders = MakeClientFolders(options.dllPath);
  if (!files.DirExists(options.dllPath) || files.FileExists(folders.client)) {
    run.transcript.Label("Installing Glintwatch DLLs");
    run.transcript.Text("ERROR - Install drectory doesn't exist\n");
    run.transcript.Ok();
    run.transcript.Label("Enabling Glintwatch Client");
    FailGameConfiguration(run, "create");
  }
  // The client files could be written, but not the configuration beside them.
  if (files.DirExists(folders.client + "\\gwclgame.cfg")) {
    run.transcript.Label("Enabling Glintwatch Client");
    FailGameConfiguration(run, "create");
  }
}

// The same lines and boxes as the extraction and check at their usual
// place; only nothing has been stopped or removed yet.
bool StageServiceA(RunContext& run) {
  std::string servicePath;
  SystemFilePath("\\GlntWchA.exe", servicePath);
  const std::string staged = servicePath.empty() ? std::string() : servicePath + kStagedSuffix;
  if (staged.empty() || !FitsPathBuffer(staged) ||
      UnpackPack(PackServiceA, PackServiceA_Data, staged.c_str()) != kUnpackOk) {
    run.transcript.Label("Extracting GlntWchA service");
    // The line stays open in the colour of its missing result: the run stops here.
    run.transcript.Leave(TextStyle::Good);
    ShowMessage("  ERROR:  Unpacking the Glintwatch service failed.");
    return false;
  }
  if (VerifyFileAuthenticity(staged.c_str()) == 0) {
    Os().files.RemoveFile(staged);
    run.transcript.Label("Extracting GlntWchA service");
    run.transcript.Ok();
    run.transcript.Label("Verifying service authenticity");
    run.transcript.Result(TextStyle::Bad, "ERROR\n", TextStyle::Bad);  // stays set: the run stops here
    ShowMessage("  **ERROR: The extract file failed an authenticity check.");
    return false;
  }
  run.stagedServiceA = staged;
  return true;
}

}  // namespace

bool CheckBeforeChanging(RunContext& run) {
  CheckGameFolder(run);
  return StageServiceA(run);
}

}  // namespace gw
