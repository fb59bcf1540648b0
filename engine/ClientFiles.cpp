// The suite's client files in a game folder, and the switch in the game's
// configuration that turns the client on.
#include "engine/ClientFiles.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ExitCodes.h"
#include "common/Messages.h"
#include "common/SetupLog.h"
#include "common/SetupOptions.h"
#include "common/Transcript.h"
#include "engine/RunEnd.h"
#include "platform/Platform.h"
#include "support/Payload.h"
#include "support/WholeFileReplace.h"

namespace gw {

namespace {

constexpr const char* kGameClientLine = "cl_glintwatch 1\r\n";

// gwclgame.cfg is read in pieces of this size, and no further than the
// limit: its lines are all discarded, and a game's settings are a few
// kilobytes, so a huge (or sparse, or endless) file cannot hold the run up.
constexpr std::size_t kConfigPiece = 64 * 1024;
constexpr std::uint64_t kConfigReadLimit = 1024 * 1024;

struct ClientFile {
  const std::string* folder;
  std::string path;
  int (*unpack)(const char* path);
  std::string failure;
};

int UnpackCl(const char* path) { return UnpackPack(PackClientCl, PackClientCl_Data, path); }
int UnpackAg(const char* path) { return UnpackPack(PackClientAg, PackClientAg_Data, path); }
int UnpackNs(const char* path) {
  return UnpackPayload(PackClientNs_Data, path, PackClientNs_Compressed, PackClientNs.version, PackClientNs.packedSize,
                       PackClientNs.size);
}
int UnpackHtmWc(const char* path) { return UnpackPack(PackClientHtmWc, PackClientHtmWc_Data, path); }
int UnpackHtmWa(const char* path) { return UnpackPack(PackClientHtmWa, PackClientHtmWa_Data, path); }

std::string FailedToExtract(const std::string& what) { return "ERROR - Failed to extract " + what + "\n"; }

// In the order they are written. The library folder holds second copies of
// the two client libraries under their numbered names.
std::vector<ClientFile> ClientFileTable(const ClientFolders& folders) {
  const std::string wc = folders.pages + "\\wc" + "002297" + ".htm";
  const std::string wa = folders.pages + "\\wa" + "001375" + ".htm";
  const std::string wcDll = folders.library + "\\wc" + "002297" + ".dll";
  const std::string waDll = folders.library + "\\wa" + "001375" + ".dll";
  return {
      {&folders.client, folders.client + "\\gwcl.dll", UnpackCl, FailedToExtract("gwcl.dll")},
      {&folders.client, folders.client + "\\gwag.dll", UnpackAg, FailedToExtract("gwag.dll")},
      {&folders.client, folders.client + "\\gwns_c.dat", UnpackNs, FailedToExtract("gwns.dat")},
      {&folders.pages, wc, UnpackHtmWc, FailedToExtract(wc)},
      {&folders.pages, wa, UnpackHtmWa, FailedToExtract(wa)},
      {&folders.library, wcDll, UnpackCl, FailedToExtract(wcDll)},
      {&folders.library, waDll, UnpackAg, FailedToExtract(waDll)},
  };
}


// Reads the file's lines only to prove they can be read; nothing is kept.
bool CanReadLines(FileSystemApi& files, const std::string& path) {
  auto reader = files.OpenForRead(path);
  if (!reader) return false;
  std::vector<char> piece(kConfigPiece);
  std::uint64_t total = 0;
  while (total < kConfigReadLimit) {
    const std::size_t read = reader->Read(piece.data(), piece.size());
    if (read == 0) break;
    total += read;
  }
  return true;
}

// The folders below the game folder are the program's own: one that is a
// link (a junction or symbolic link, say to the system directory) would send
// the elevated writes elsewhere, so it gets none; nor does one that cannot be
// opened (it would take no files anyway). A plain folder is held while it is
// written, so that it cannot be swapped for a link after the look. The game
// folder itself may be a link; players move games that way.
std::unique_ptr<FolderHold> HoldOwnFolder(FileSystemApi& files, const std::string& folder) {
  PathFacts facts;
  auto hold = files.HoldFolder(folder, facts);
  if (!hold || !facts.directory || facts.reparsePoint) return nullptr;
  return hold;
}

}  // namespace

void FailGameConfiguration(RunContext& run, const char* verb) {
  run.transcript.Text(Format("ERROR - Failed to %s \"gwclgame.cfg\"\n", verb));
  ShowMessage(Format("  **ERROR:  Cannot %s \"gwclgame.cfg\".  Please make sure that the install path specified "
                     "exists and that you have full access to it.",
                     verb));
  EndRun(kExitNoRights);
}

void FailCreatingGameConfiguration(RunContext& run) {
  run.transcript.Label(kEnableClientStep);
  FailGameConfiguration(run, "create");
}

void ReportNoGameFolder(Transcript& out) {
  out.Label(kClientFilesStep);
  out.Text("ERROR - Install drectory doesn't exist\n");
  out.Ok();
}

ClientFolders MakeClientFolders(const std::string& gameFolder) {
  return {gameFolder + "\\gw", gameFolder + "\\gw\\htm", gameFolder + "\\gw\\dll"};
}

void InstallClientFiles(TextView& view, const std::string& gameFolder, const ClientFolders& folders) {
  FileSystemApi& files = Os().files;
  Transcript out(view);
  if (!files.DirExists(gameFolder)) {
    ReportNoGameFolder(out);
    return;
  }
  out.Label(kClientFilesStep);
  std::map<const std::string*, std::unique_ptr<FolderHold>> held;
  for (const std::string* folder : {&folders.client, &folders.pages, &folders.library}) {
    // Nothing is made inside a client folder that is not ours.
    if (folder != &folders.client && !held[&folders.client]) continue;
    if (!files.DirExists(*folder)) files.MakeDir(*folder);
    held[folder] = HoldOwnFolder(files, *folder);
  }
  for (const ClientFile& file : ClientFileTable(folders)) {
    if (Options().installNoOverwrite && files.FileExists(file.path)) continue;
    if (!held[file.folder] || file.unpack(file.path.c_str()) != kUnpackOk) out.Text(file.failure);
  }
  out.Ok();
}

void EnableGameClient(RunContext& run, const ClientFolders& folders) {
  FileSystemApi& files = Os().files;
  run.transcript.Label(kEnableClientStep);
  const std::string path = folders.client + "\\gwclgame.cfg";

  const std::unique_ptr<FolderHold> held = HoldOwnFolder(files, folders.client);
  const bool linkedFolder = !held;
  if (!files.FileExists(path)) {
    // CREATE_NEW: a dangling link planted under the name is not followed.
    auto created = linkedFolder ? nullptr : files.CreateNew(path);
    if (!created || !created->Close()) FailGameConfiguration(run, "create");
  }
  // Nothing the file held survives: it is read only to prove it can be.
  if (!CanReadLines(files, path)) FailGameConfiguration(run, "open");
  // Written whole beside it, then put in its place: the game never reads a
  // half-written configuration.
  if (linkedFolder || !ReplaceWholeFileWith(path, kGameClientLine)) FailGameConfiguration(run, "write to");
  run.transcript.Ok();
}

}  // namespace gw
