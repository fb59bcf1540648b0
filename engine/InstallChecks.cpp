#include "engine/InstallChecks.h"

#include <string>

#include "common/Messages.h"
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
    ReportNoGameFolder(run.transcript);
    FailCreatingGameConfiguration(run);
  }
  // The client files could be written, but not the configuration beside them.
  if (files.DirExists(folders.client + "\\gwclgame.cfg")) FailCreatingGameConfiguration(run);
}

// The same lines and boxes as the extraction and check at their usual
// place; only nothing has been stopped or removed yet.
StagedServiceA StageServiceA(RunContext& run) {
  std::string servicePath;
  SharedSystemFilePath("\\GlntWchA.exe", servicePath);
  const std::string staged = servicePath.empty() ? std::string() : servicePath + kStagedSuffix;
  if (staged.empty() || !FitsPathBuffer(staged) ||
      UnpackPack(PackServiceA, PackServiceA_Data, staged.c_str()) != kUnpackOk) {
    run.transcript.Label(kExtractServiceStep);
    ReportUnpackingFailed(run.transcript);
    return StagedServiceA();
  }
  if (VerifyFileAuthenticity(staged.c_str()) == 0) {
    Os().files.RemoveFile(staged);
    run.transcript.Label(kExtractServiceStep);
    run.transcript.Ok();
    run.transcript.Label(kVerifyServiceStep);
    ReportAuthenticityFailed(run.transcript);
    return StagedServiceA();
  }
  return StagedServiceA(staged);
}

}  // namespace

StagedServiceA::~StagedServiceA() {
  if (Ready()) Os().files.RemoveFile(path_);
}

StagedServiceA CheckBeforeChanging(RunContext& run) {
  CheckGameFolder(run);
  return StageServiceA(run);
}

void ReportUnpackingFailed(Transcript& out) {
  out.Leave(TextStyle::Good);
  ShowMessage("  ERROR:  Unpacking the Glintwatch service failed.");
}

void ReportAuthenticityFailed(Transcript& out) {
  out.Result(TextStyle::Bad, "ERROR\n", TextStyle::Bad);  // stays set: the run stops here
  ShowMessage("  **ERROR: The extract file failed an authenticity check.");
}

}  // namespace gw
