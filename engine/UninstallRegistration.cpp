// A copy of the setup program as the suite's un-installer, and its entry in
// the system's list of installed programs.
#include "engine/UninstallRegistration.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/SetupLog.h"
#include "common/SetupOptions.h"
#include "common/Version.h"
#include "common/WebAddresses.h"
#include "engine/InstalledSize.h"
#include "platform/NarrowPath.h"
#include "platform/Platform.h"
#include "support/Suite.h"
#include "support/FolderSafety.h"
#include "support/SystemPaths.h"
#include "support/WholeFileReplace.h"

namespace gw {

namespace {

// A string value stored with its terminating zero counted.
void SetExpandString(RegistryApi& registry, const KeyHandle& key, const char* name, const std::string& text) {
  registry.SetValue(key, name, kRegExpandSz, text + std::string(1, '\0'));
}

void SetString(RegistryApi& registry, const KeyHandle& key, const char* name, const std::string& text) {
  registry.SetValue(key, name, kRegSz, text + std::string(1, '\0'));
}

void SetDword(RegistryApi& registry, const KeyHandle& key, const char* name, std::uint32_t value) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  registry.SetValue(key, name, kRegDword, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

// Windows compares paths without regard to case.
bool EqualIgnoringCase(const std::string& a, const std::string& b) { return SamePathIgnoringCase(a, b); }

std::string FolderOf(const std::string& path) {
  const std::string::size_type cut = LastPathSeparator(path);
  return cut == std::string::npos ? std::string() : path.substr(0, cut == 2 ? 3 : cut);
}

bool OpenUninstallKey(RegistryApi& registry, KeyHandle& key) {
  const std::string subKey = std::string(kUninstallKey) + "\\";
  if (registry.OpenKey(subKey, kKeyAllAccess, key) == 0) return true;
  KeyHandle created;
  if (registry.CreateKey(subKey, created) == 0) created.Close();
  return registry.OpenKey(subKey, kKeyAllAccess, key) == 0;
}

// Where the copy of the running program goes in `folder` (the system
// directory when empty); empty when there is no such place.
std::string UninstallerIn(const std::string& folder, const std::string& program) {
  const std::string::size_type cut = LastPathSeparator(program);
  const std::string fileName = cut == std::string::npos ? program : program.substr(cut + 1);
  std::string uninstaller = folder.empty() ? SharedSystemDirectory() : folder;
  if (uninstaller.empty()) return {};  // no system directory: nowhere sensible to put it
  uninstaller += "\\" + fileName;
  // The command must fit the path buffer with " -u" after it; a longer
  // folder is refused rather than cut into a different path.
  if (!FitsPathBuffer(uninstaller + " -u")) return {};
  return uninstaller;
}

// Written whole under a new name and renamed into place, as every file of
// the elevated setup: a link or a hard link planted at the copy's name is
// replaced, never written through.
bool CopyProgram(const std::string& program, const std::string& copy) {
  std::unique_ptr<FileReader> in = Os().files.OpenForRead(program);
  if (!in) return false;
  return ReplaceWholeFile(copy, [&in](FileWriter& out) {
    std::vector<char> buffer(64 * 1024);
    while (const std::size_t got = in->Read(buffer.data(), buffer.size()))
      if (!out.Write(buffer.data(), got)) return false;
    return true;
  });
}

// A copy there now: a fresh one, or the running program itself (a copy onto
// itself fails, and none is needed).
bool CopyIsThere(const std::string& program, const std::string& uninstaller) {
  FileSystemApi& files = Os().files;
  if (EqualIgnoringCase(program, uninstaller)) return files.FileExists(program);
  return files.FileExists(program) && CopyProgram(program, uninstaller);
}

// The system directory is administrators' own by definition.
bool IsSystemDirectory(std::string folder) {
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return EqualIgnoringCase(folder, Os().system.SystemDirectory()) || EqualIgnoringCase(folder, SharedSystemDirectory());
}

// Why the entry must not name a copy in `folder`; empty when it may.
std::string WhyNotRegisteredThere(const std::string& folder) {
  if (folder.empty() || IsSystemDirectory(folder)) return {};
  return WhyFolderIsNotSafe(folder);
}

// The un-installer copy that the entry may name: in `folder` when only
// administrators can change it there, else in the system directory; empty
// when neither could be made.
std::string PlaceUninstaller(const std::string& folder, TextView* view) {
  const std::string program = Os().system.ExecutablePath();
  const std::string wanted = UninstallerIn(folder, program);
  if (!wanted.empty() && CopyIsThere(program, wanted)) {
    // The copy stays where the caller asked for it; the entry, which runs
    // elevated, names it only when nobody else can swap it.
    const std::string why = WhyNotRegisteredThere(folder);
    if (why.empty()) return wanted;
    const std::string fallback = UninstallerIn("", program);
    if (!fallback.empty() && CopyIsThere(program, fallback)) {
      AppendLog(view, Format("WARNING - \"%s\" is not registered as the un-installer because %s; it is registered at "
                             "\"%s\" instead\n",
                             wanted.c_str(), why.c_str(), fallback.c_str()));
      return fallback;
    }
    AppendLog(view, Format("WARNING - \"%s\" is not registered as the un-installer because %s, and no copy could be "
                           "made in the system directory; the uninstall entry is left as it was\n",
                           wanted.c_str(), why.c_str()));
    return {};
  }
  const std::string fallback = folder.empty() ? std::string() : UninstallerIn("", program);
  if (!fallback.empty() && CopyIsThere(program, fallback)) {
    AppendLog(view, Format("WARNING - The un-installer could not be copied to \"%s\"; it is registered at \"%s\" "
                           "instead\n",
                           wanted.empty() ? folder.c_str() : wanted.c_str(), fallback.c_str()));
    return fallback;
  }
  AppendLog(view, Format("WARNING - The un-installer could not be copied to \"%s\"; the uninstall entry is left as "
                         "it was\n",
                         wanted.empty() ? folder.c_str() : wanted.c_str()));
  return {};
}

}  // namespace

void RegisterUninstaller(const std::string& folder, TextView* view) {
  const std::string uninstaller = PlaceUninstaller(folder, view);
  if (uninstaller.empty()) return;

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

  // The rest of a standard entry, with the types Windows documents for them.
  // Deployment tools remove software silently through QuietUninstallString.
  SetString(registry, key, "QuietUninstallString", "\"" + uninstaller + "\" -u --no-display");
  SetString(registry, key, "DisplayIcon", uninstaller);
  SetDword(registry, key, "EstimatedSize", InstalledSizeKiB(uninstaller, Options().installDlls));
  // The entry offers removal only.
  SetDword(registry, key, "NoModify", 1);
  SetDword(registry, key, "NoRepair", 1);
  SetString(registry, key, "InstallLocation", FolderOf(uninstaller));
  const CalendarDate today = Os().system.LocalDate();
  SetString(registry, key, "InstallDate", Format("%04d%02d%02d", today.year, today.month, today.day));
}

}  // namespace gw
