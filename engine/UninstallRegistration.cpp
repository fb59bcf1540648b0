// A copy of the setup program as the suite's un-installer, and its entry in
// the system's list of installed programs.
#include "engine/UninstallRegistration.h"

#include "app/SetupLog.h"
#include "app/Version.h"
#include "app/WebAddresses.h"
#include "engine/Suite.h"
#include "engine/SystemPaths.h"
#include "platform/Platform.h"

namespace gw {

namespace {

// A string value stored with its terminating zero counted.
void SetExpandString(RegistryApi& registry, const KeyHandle& key, const char* name, const std::string& text) {
  registry.SetValue(key, name, kRegExpandSz, text + std::string(1, '\0'));
}

bool OpenUninstallKey(RegistryApi& registry, KeyHandle& key) {
  const std::string subKey = std::string(kUninstallKey) + "\\";
  if (registry.OpenKey(subKey, kKeyAllAccess, key) == 0) return true;
  KeyHandle created;
  if (registry.CreateKey(subKey, created) == 0) created.Close();
  return registry.OpenKey(subKey, kKeyAllAccess, key) == 0;
}

}  // namespace

void RegisterUninstaller(const std::string& folder) {
  SystemApi& system = Os().system;
  const std::string program = system.ExecutablePath();
  const std::string::size_type cut = program.rfind('\\');
  const std::string fileName = cut == std::string::npos ? program : program.substr(cut + 1);

  std::string uninstaller = folder.empty() ? system.SystemDirectory() : folder;
  if (uninstaller.empty()) return;  // no system directory: nowhere sensible to put it
  uninstaller += "\\" + fileName;
  // The command must fit the path buffer with " -u" after it; a longer
  // folder is refused rather than cut into a different path.
  if (!FitsPathBuffer(uninstaller + " -u")) return;

  FileSystemApi& files = Os().files;
  if (files.FileExists(program)) files.CopyFile(program, uninstaller);  // fails harmlessly onto itself

  RegistryApi& registry = Os().registry;
  KeyHandle key;
  if (!OpenUninstallKey(registry, key)) return;
  // Quoted: unquoted, a path with spaces would let Windows run a program
  // planted at its first space (C:\Program.exe).
  SetExpandString(registry, key, "UninstallString", "\"" + uninstaller + "\" -u");
  SetExpandString(registry, key, "DisplayName", "Glintwatch Services");
  SetExpandString(registry, key, "DisplayVersion", Format("%d.%d", kVersionMajor, kVersionMinor));
  SetExpandString(registry, key, "HelpLink", kSupportFaqAddress);
  SetExpandString(registry, key, "URLInfoAbout", kSupportFaqAddress);
  SetExpandString(registry, key, "Publisher", "Quorvale, Inc.");
}

}  // namespace gw
