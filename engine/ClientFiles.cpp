// The suite's client files in a game folder, and the switch in the game's
// configuration that turns the client on.
#include "engine/ClientFiles.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "app/ExitCodes.h"
#include "app/Messages.h"
#include "app/SetupLog.h"
#include "app/SetupOptions.h"
#include "platform/Platform.h"
#include "support/Payload.h"

namespace gw {

namespace {

constexpr const char* kGameClientLine = "cl_glintwatch 1\r\n";

struct ClientFile {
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
      {folders.client + "\\gwcl.dll", UnpackCl, FailedToExtract("gwcl.dll")},
      {folders.client + "\\gwag.dll", UnpackAg, FailedToExtract("gwag.dll")},
      {folders.client + "\\gwns_c.dat", UnpackNs, FailedToExtract("gwns.dat")},
      {wc, UnpackHtmWc, FailedToExtract(wc)},
      {wa, UnpackHtmWa, FailedToExtract(wa)},
      {wcDll, UnpackCl, FailedToExtract(wcDll)},
      {waDll, UnpackAg, FailedToExtract(waDll)},
  };
}

[[noreturn]] void FailConfiguration(TextView& view, RunHost& host, const char* verb) {
  AppendLog(&view, Format("ERROR - Failed to %s \"gwclgame.cfg\"\n", verb));
  ShowMessage(Format("  **ERROR:  Cannot %s \"gwclgame.cfg\".  Please make sure that the install path specified "
                     "exists and that you have full access to it.",
                     verb));
  host.ForceClose();
  Os().system.ExitProcess(kExitNoRights);
  std::abort();  // not reached
}

// The whole file goes to a temporary file beside it first, which then takes
// the file's place, so the game never reads a half-written configuration.
bool WriteWholeFile(const std::string& path, const std::string& contents) {
  FileSystemApi& files = Os().files;
  const std::string temp = path + ".gwtmp";
  bool written = false;
  if (auto out = files.CreateForWrite(temp)) {
    const bool wrote = out->Write(contents.data(), contents.size());
    written = out->Close() && wrote;
  }
  if (written && files.ReplaceFile(temp, path)) return true;
  files.RemoveFile(temp);
  return false;
}

}  // namespace

void FailGameConfiguration(RunHost& host, const char* verb) { FailConfiguration(host.View(), host, verb); }

ClientFolders MakeClientFolders(const std::string& gameFolder) {
  return {gameFolder + "\\gw", gameFolder + "\\gw\\htm", gameFolder + "\\gw\\dll"};
}

void InstallClientFiles(TextView& view, const std::string& gameFolder, const ClientFolders& folders) {
  FileSystemApi& files = Os().files;
  AppendLog(&view, StepLabel("Installing Glintwatch DLLs"));
  if (!files.DirExists(gameFolder)) {
    AppendLog(&view, "ERROR - Install drectory doesn't exist\n");
  } else {
    for (const std::string* folder : {&folders.client, &folders.pages, &folders.library})
      if (!files.DirExists(*folder)) files.MakeDir(*folder);
    for (const ClientFile& file : ClientFileTable(folders)) {
      if (Options().installNoOverwrite && files.FileExists(file.path)) continue;
      if (file.unpack(file.path.c_str()) != kUnpackOk) AppendLog(&view, file.failure);
    }
  }
  WriteResult(&view, TextStyle::Good, "OK\n");
}

void EnableGameClient(RunHost& host, const ClientFolders& folders) {
  FileSystemApi& files = Os().files;
  TextView& view = host.View();
  AppendLog(&view, StepLabel("Enabling Glintwatch Client"));
  const std::string path = folders.client + "\\gwclgame.cfg";

  if (!files.FileExists(path)) {
    auto created = files.CreateForWrite(path);
    if (!created || !created->Close()) FailConfiguration(view, host, "create");
  }
  // Nothing the file held survives: it is read only to prove it can be.
  std::string former;
  if (!ReadWholeFile(files, path, former)) FailConfiguration(view, host, "open");
  if (!WriteWholeFile(path, kGameClientLine)) FailConfiguration(view, host, "write to");
  WriteResult(&view, TextStyle::Good, "OK\n");
}

}  // namespace gw
