/*
 * Tests RegisterUninstaller against a model platform that stands in for files, registry, clock and
 * system information, and can make named system calls fail. Fixture tests call it directly and
 * read values back as raw bytes with their type. Run tests go through argument parsing and the
 * whole install to check which folder is chosen, where the WARNING line falls among the run's
 * output, and the size reported. Most tests build one model::ModelPlatform for each case and check
 * that one, so no case sees files, keys or call failures from another.
 */
#include "engine/UninstallRegistration.h"

#include <string>
#include <vector>

#include "support/Payload.h"
#include "tests/support/InstallTranscript.h"
#include "tests/support/RecordingView.h"
#include "tests/support/RunFixture.h"

namespace gw::testing {
namespace {

// The bytes of the running program; a file holding exactly these proves the copy really is the
// program.
constexpr const char* kProgram = "setup program bytes";

class RegisterUninstallerTest : public ModelTest {
 protected:
  // Without this file the FileExists check in CopyIsThere fails and nothing is registered, as the
  // "program file missing" case below shows.
  RegisterUninstallerTest() { os.files.AddFile(os.system.executablePath, kProgram); }

  // Null when the value is absent. Text turns that into "<missing>" so that a failed EXPECT_EQ
  // prints a readable difference instead of dereferencing null. The bytes include the terminating
  // zero the writer adds.
  const model::ModelValue* Value(const char* name) { return os.registry.Value(kUninstallKeyPath, name); }
  std::string Text(const char* name) {
    const model::ModelValue* value = Value(name);
    return value == nullptr ? "<missing>" : value->bytes;
  }
};

// An empty folder sends UninstallerIn to the shared system directory. The name gwsvc.exe comes
// from the model's executable path, cut after its last backslash.
TEST_F(RegisterUninstallerTest, DefaultFolderIsTheSystemDirectory) {
  RegisterUninstaller("");
  EXPECT_EQ(kProgram, os.files.Contents("C:\\windows\\system32\\gwsvc.exe"));

  // Every value is REG_EXPAND_SZ with its terminating zero stored.
  const struct {
    const char* name;
    std::string text;
  } values[] = {
      {"UninstallString", "\"C:\\windows\\system32\\gwsvc.exe\" -u"},
      {"DisplayName", "Glintwatch Services"},
      {"DisplayVersion", "0.993"},
      {"HelpLink", "https://support.quorvale.example/glintwatch/faq"},
      {"URLInfoAbout", "https://support.quorvale.example/glintwatch/faq"},
      {"Publisher", "Quorvale, Inc."},
  };
  for (const auto& expected : values) {
    const model::ModelValue* value = Value(expected.name);
    ASSERT_NE(nullptr, value) << expected.name;
    EXPECT_EQ(kRegExpandSz, value->type) << expected.name;
    EXPECT_EQ(expected.text + std::string(1, '\0'), value->bytes) << expected.name;
  }
  // The six, then the seven details of a standard entry.
  EXPECT_EQ(13, os.core.CountCalls("RegSetValueExA"));
  // No key handle is still open once RegisterUninstaller returns, on success as on failure.
  EXPECT_EQ(0, os.registry.openKeys);
}

// On 64-bit Windows the system directory this 32-bit program is given is
// redirected to SysWOW64 for it alone; the entry names the copy where every
// program, 64-bit ones included, finds it.
TEST_F(RegisterUninstallerTest, On64BitWindowsTheDefaultFolderIsTheOneEveryProgramReaches) {
  os.system.wow64 = true;
  // The directory must exist in the model for the copy to be written there.
  os.files.AddDir("C:\\windows\\SysWOW64");
  RegisterUninstaller("");
  EXPECT_EQ(kProgram, os.files.Contents("C:\\windows\\SysWOW64\\gwsvc.exe"));
  const std::string copy = "C:\\windows\\SysWOW64\\gwsvc.exe";
  EXPECT_EQ("\"" + copy + "\" -u" + '\0', Text("UninstallString"));
  EXPECT_EQ("\"" + copy + "\" -u --no-display" + '\0', Text("QuietUninstallString"));
  EXPECT_EQ(copy + '\0', Text("DisplayIcon"));

  // A folder given on the command line is taken as it is.
  os.files.AddDir("D:\\Tools");
  // D:\Tools is not the system directory, so the folder checks run; with the model's default
  // security they pass, and the entry names the copy there.
  RegisterUninstaller("D:\\Tools");
  EXPECT_EQ(std::string("\"D:\\Tools\\gwsvc.exe\" -u") + '\0', Text("UninstallString"));
}

// Little-endian, byte for byte like SetDword: Dword(1) is 01 00 00 00.
std::string Dword(std::uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

TEST_F(RegisterUninstallerTest, StandardEntryDetailsWithTheirTypes) {
  os.files.AddDir("C:\\Program Files\\Quorvale Tools");
  options.uninstallerPath = "C:\\Program Files\\Quorvale Tools";
  // InstallLocation is FolderOf the copy, i.e. the path cut at its last backslash: "...\Quorvale
  // Tools\gwsvc.exe" gives "...\Quorvale Tools".
  RegisterUninstaller("C:\\Program Files\\Quorvale Tools");

  const std::string copy = "C:\\Program Files\\Quorvale Tools\\gwsvc.exe";
  const struct {
    const char* name;
    std::uint32_t type;
    std::string bytes;
  } values[] = {
      // Quoted like UninstallString: the same planted C:\Program.exe applies.
      {"QuietUninstallString", kRegSz, "\"" + copy + "\" -u --no-display" + '\0'},
      {"DisplayIcon", kRegSz, copy + '\0'},
      {"NoModify", kRegDword, Dword(1)},
      {"NoRepair", kRegDword, Dword(1)},
      {"InstallLocation", kRegSz, "C:\\Program Files\\Quorvale Tools" + std::string(1, '\0')},
      // The model's clock says 13 December 2026.
      {"InstallDate", kRegSz, std::string("20261213") + '\0'},
  };
  for (const auto& expected : values) {
    const model::ModelValue* value = Value(expected.name);
    ASSERT_NE(nullptr, value) << expected.name;
    EXPECT_EQ(expected.type, value->type) << expected.name;
    EXPECT_EQ(expected.bytes, value->bytes) << expected.name;
  }
  // Only the type and the four-byte width are checked here; the value comes from InstalledSizeKiB
  // and is checked against real file sizes in the last test.
  ASSERT_NE(nullptr, Value("EstimatedSize"));
  EXPECT_EQ(kRegDword, Value("EstimatedSize")->type);
  EXPECT_EQ(4u, Value("EstimatedSize")->bytes.size());
}

// The install location is the folder the registered copy is really in,
// whichever folder that turned out to be.
TEST_F(RegisterUninstallerTest, InstallLocationIsTheFolderOfTheRegisteredCopy) {
  // The missing folder fails CopyIsThere and the folder others can change fails the folder checks;
  // both fall back to the system directory, and so does InstallLocation.
  const struct {
    const char* what;
    std::string folder;
    bool wow64;
    std::string location;
  } cases[] = {
      {"system directory", "", false, "C:\\windows\\system32"},
      {"system directory on 64-bit Windows", "", true, "C:\\windows\\SysWOW64"},
      {"game folder", "C:\\Games\\Q", false, "C:\\Games\\Q"},
      {"named folder", "D:\\Tools", false, "D:\\Tools"},
      {"named folder that is missing", "C:\\NoSuchDir", false, "C:\\windows\\system32"},
      {"named folder that users can change", "C:\\Users\\Public", false, "C:\\windows\\system32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model::ModelPlatform fresh;
    fresh.files.AddFile(fresh.system.executablePath, kProgram);
    fresh.system.wow64 = c.wow64;
    fresh.files.AddDir("C:\\windows\\SysWOW64");
    fresh.files.AddDir("C:\\Games\\Q");
    fresh.files.AddDir("D:\\Tools");
    fresh.files.AddDir("C:\\Users\\Public");
    // Every case gets this extra access entry on C:\Users\Public, starting from the installer
    // folder's security so that only the added entry differs.
    FileSecurity everyonesFolder = model::ModelFiles::InstallerFolderSecurity();
    everyonesFolder.entries.push_back({true, false, "S-1-5-4", 0x1301BF});
    fresh.files.SetSecurity("C:\\Users\\Public", everyonesFolder);
    // A stale InstallLocation is preset in each case, so the check proves the value is overwritten
    // and not merely present.
    auto& key = fresh.registry.keys[model::ModelRegistry::Normalise(kUninstallKeyPath)];
    key["installlocation"] = {kRegSz, std::string("E:\\Old") + '\0'};
    // Acts on `fresh`, the case's own model, not on the fixture's `os`.
    RegisterUninstaller(c.folder);
    const model::ModelValue* location = fresh.registry.Value(kUninstallKeyPath, "InstallLocation");
    ASSERT_NE(nullptr, location);
    EXPECT_EQ(kRegSz, location->type);
    EXPECT_EQ(c.location + '\0', location->bytes);
  }
}

// The date of the install as the system's clock gives it, in the form
// Windows reads: YYYYMMDD.
TEST_F(RegisterUninstallerTest, InstallDateIsTodaysLocalDate) {
  // Month 1 and day 5 must come out as "01" and "05": "%04d%02d%02d" gives "20270105".
  os.system.localDate = {2027, 1, 5};
  RegisterUninstaller("");
  ASSERT_NE(nullptr, Value("InstallDate"));
  EXPECT_EQ(kRegSz, Value("InstallDate")->type);
  EXPECT_EQ(std::string("20270105") + '\0', Text("InstallDate"));
}

TEST_F(RegisterUninstallerTest, ValuesAreWrittenInTheirOrder) {
  // The n-th write fails: exactly the values before it are there.
  const char* order[] = {"UninstallString", "DisplayName", "DisplayVersion", "HelpLink", "URLInfoAbout", "Publisher"};
  // Each round makes the register writes fail from index `failing` on. RegisterUninstaller ignores
  // SetValue results and keeps going, so exactly the values before that index exist, which pins
  // the order of the six writes.
  for (int failing = 0; failing < 6; ++failing) {
    model::ModelPlatform fresh;
    fresh.files.AddFile(fresh.system.executablePath, kProgram);
    fresh.core.FailCall("RegSetValueExA", 5, -1, failing);
    RegisterUninstaller("");
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(i < failing, fresh.registry.Value(kUninstallKeyPath, order[i]) != nullptr) << failing << order[i];
  }
}

// The space in "Program Files" is what makes the quotes matter.
TEST_F(RegisterUninstallerTest, GivenFolderIsTakenUnchangedAndQuoted) {
  os.files.AddDir("C:\\Program Files\\Glintwatch");
  RegisterUninstaller("C:\\Program Files\\Glintwatch");
  EXPECT_EQ(kProgram, os.files.Contents("C:\\Program Files\\Glintwatch\\gwsvc.exe"));
  // Quoted, so Windows cannot run "C:\Program.exe" instead.
  EXPECT_EQ(std::string("\"C:\\Program Files\\Glintwatch\\gwsvc.exe\" -u") + '\0', Text("UninstallString"));
}

// The preset values have the wrong types; the writer must replace DisplayName with REG_EXPAND_SZ
// and EstimatedSize with REG_DWORD.
TEST_F(RegisterUninstallerTest, ExistingKeyIsReusedAndOverwritten) {
  auto& key = os.registry.keys[model::ModelRegistry::Normalise(kUninstallKeyPath)];
  key["displayname"] = {kRegSz, "Old Name"};
  key["estimatedsize"] = {kRegSz, "1234"};
  key["comments"] = {kRegSz, "left alone"};
  // An older copy already at the target name is replaced whole with the running program's bytes.
  os.files.AddFile("C:\\windows\\system32\\gwsvc.exe", "older copy");
  RegisterUninstaller("");
  // The first OpenKey succeeds, so OpenUninstallKey never creates the key.
  EXPECT_EQ(0, os.core.CountCalls("RegCreateKeyA"));
  EXPECT_EQ(kRegExpandSz, Value("DisplayName")->type);
  EXPECT_EQ(std::string("Glintwatch Services") + '\0', Text("DisplayName"));
  EXPECT_EQ(kRegDword, Value("EstimatedSize")->type);
  // A value the entry does not write stays as it was.
  EXPECT_EQ("left alone", Text("Comments"));
  EXPECT_EQ(kProgram, os.files.Contents("C:\\windows\\system32\\gwsvc.exe"));
}

TEST_F(RegisterUninstallerTest, KeyThatCannotBeOpenedIsCreatedAndOpenedAgain) {
  // The first open fails. OpenUninstallKey then creates the key, closes that handle and opens
  // again, which explains one create and two opens.
  os.core.FailCall("RegOpenKeyExA", 5);
  RegisterUninstaller("");
  EXPECT_EQ(1, os.core.CountCalls("RegCreateKeyA"));
  EXPECT_EQ(2, os.core.CountCalls("RegOpenKeyExA"));
  EXPECT_EQ(std::string("Quorvale, Inc.") + '\0', Text("Publisher"));
  EXPECT_EQ(0, os.registry.openKeys);
}

// Each case fails before any value is written, and none may show a message box. With a null view
// the WARNING lines go only to the setup log.
TEST_F(RegisterUninstallerTest, SilentFailures) {
  struct Case {
    const char* what;
    std::function<void(model::ModelPlatform&)> fail;
    bool copied;
    bool values;
  } cases[] = {
      {"key neither opened nor created",
       [](model::ModelPlatform& os) {
         // Neither OpenKey nor CreateKey succeeds, so OpenUninstallKey returns false after the
         // copy has already been made.
         os.core.FailCall("RegOpenKeyExA", 5, -1);
         os.core.FailCall("RegCreateKeyA", 5);
       },
       true, false},
      {"created but not opened", [](model::ModelPlatform& os) { os.core.FailCall("RegOpenKeyExA", 5, 2); }, true, false},
      // No copy, no entry naming one.
      {"program file missing", [](model::ModelPlatform& os) { os.files.RemoveFile(os.system.executablePath); }, false,
       false},
      {"copy refused", [](model::ModelPlatform& os) { os.core.FailCall("MoveFileExA", 5); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model::ModelPlatform fresh;
    fresh.files.AddFile(fresh.system.executablePath, kProgram);
    c.fail(fresh);
    RegisterUninstaller("");
    EXPECT_EQ(c.copied, fresh.files.HasFile("C:\\windows\\system32\\gwsvc.exe"));
    EXPECT_EQ(c.values, fresh.registry.Value(kUninstallKeyPath, "UninstallString") != nullptr);
    EXPECT_TRUE(fresh.ui.boxes.empty());
    EXPECT_EQ(0, fresh.registry.openKeys);
  }
}

// "C:\" is 3 characters, so `fits` is 3 + 1007 = 1010 characters; adding the 13 of "\gwsvc.exe -u"
// makes exactly 1023. One more character makes FitsPathBuffer refuse it.
TEST_F(RegisterUninstallerTest, FolderTooLongForThePathIsRefused) {
  // folder + "\gwsvc.exe -u" must fit 1,023 characters and the zero.
  const std::string tail = "\\gwsvc.exe -u";
  const std::string fits = "C:\\" + std::string(1023 - tail.size() - 3, 'f');
  const std::string tooLong = fits + "g";
  // Both folders exist, so a refusal can only come from the length check and not from a missing
  // folder.
  os.files.AddDir(fits);
  os.files.AddDir(tooLong);

  // Refused, not cut: the copy in the system directory stands in.
  RegisterUninstaller(tooLong);
  // UninstallerIn returns empty for the long folder, so no copy is attempted there and
  // PlaceUninstaller takes the system directory.
  EXPECT_FALSE(os.files.HasFile(tooLong + "\\gwsvc.exe"));
  EXPECT_EQ(std::string("\"C:\\windows\\system32\\gwsvc.exe\" -u") + '\0', Text("UninstallString"));

  RegisterUninstaller(fits);
  EXPECT_TRUE(os.files.HasFile(fits + "\\gwsvc.exe"));
  EXPECT_EQ("\"" + fits + "\\gwsvc.exe\" -u" + '\0', Text("UninstallString"));
}

// Spaces and parentheses in the downloaded name are kept, and the quotes around the path in the
// entry cover them.
TEST_F(RegisterUninstallerTest, ProgramNameIsCutAfterTheLastBackslash) {
  os.system.executablePath = "C:\\Users\\player\\Downloads\\gwsvc (1).exe";
  os.files.AddFile(os.system.executablePath, kProgram);
  RegisterUninstaller("");
  EXPECT_EQ(kProgram, os.files.Contents("C:\\windows\\system32\\gwsvc (1).exe"));
  EXPECT_EQ(std::string("\"C:\\windows\\system32\\gwsvc (1).exe\" -u") + '\0', Text("UninstallString"));
}

// ---- only a copy that administrators alone can change is registered -------

// Users may change it: a standard user could swap the copy for a program of
// their own, which the next un-install would run as administrator.
FileSecurity UsersMayChange() {
  FileSecurity security = model::ModelFiles::InstallerFolderSecurity();
  security.entries.push_back({true, false, "S-1-5-32-545", 0x1F01FF});
  return security;
}

// Every case makes the copy in the asked-for folder first (CopyIsThere runs before
// WhyNotRegisteredThere), then registers the system-directory copy, with the reason
// WhyFolderIsNotSafe gives.
TEST_F(RegisterUninstallerTest, CopyInAFolderOthersCanChangeIsMadeButNotRegistered) {
  const std::string system = "C:\\windows\\system32\\gwsvc.exe";
  const struct {
    const char* what;
    std::string folder;
    std::function<void(model::ModelPlatform&)> prepare;
    std::string why;
  } cases[] = {
      {"game library open to its users", "D:\\Library\\Quillbarrow",
       [](model::ModelPlatform& os) { os.files.SetSecurity("D:\\Library\\Quillbarrow", UsersMayChange()); },
       "Users (S-1-5-32-545) may change \"D:\\Library\\Quillbarrow\""},
      {"folder above open to its users", "D:\\Library\\Quillbarrow",
       [](model::ModelPlatform& os) { os.files.SetSecurity("D:\\Library", UsersMayChange()); },
       "Users (S-1-5-32-545) may change \"D:\\Library\""},
      {"junction on the way", "D:\\Library\\Quillbarrow",
       [](model::ModelPlatform& os) { os.files.reparsePoints.insert("D:\\Library"); },
       "\"D:\\Library\" is a symbolic link or junction"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model::ModelPlatform fresh;
    fresh.files.AddFile(fresh.system.executablePath, kProgram);
    fresh.files.AddDir(c.folder);
    c.prepare(fresh);
    // The view receives exactly the text of the warning with "\n"; the log file gets the same line
    // ending in "\r\n".
    testing::RecordingView view;
    RegisterUninstaller(c.folder, &view);

    // The copy is made where it was asked for, as before.
    EXPECT_EQ(kProgram, fresh.files.Contents(c.folder + "\\gwsvc.exe"));
    // The entry names only the one in the system directory.
    EXPECT_EQ(kProgram, fresh.files.Contents(system));
    auto text = [&](const char* name) { return fresh.registry.Value(kUninstallKeyPath, name)->bytes; };
    EXPECT_EQ("\"" + system + "\" -u" + '\0', text("UninstallString"));
    EXPECT_EQ("\"" + system + "\" -u --no-display" + '\0', text("QuietUninstallString"));
    EXPECT_EQ(system + '\0', text("DisplayIcon"));
    EXPECT_EQ(std::string("C:\\windows\\system32") + '\0', text("InstallLocation"));
    // One line that says why, on the page and in the log.
    EXPECT_EQ("WARNING - \"" + c.folder + "\\gwsvc.exe\" is not registered as the un-installer because " + c.why +
                  "; it is registered at \"" + system + "\" instead\n",
              view.Text());
    // The setup log lives under the system directory's LogFiles folder in the model.
    EXPECT_EQ(fresh.files.Contents("C:\\windows\\system32\\LogFiles\\Glintwatch\\gwsvc.log"),
              std::string("WARNING - \"") + c.folder + "\\gwsvc.exe\" is not registered as the un-installer because " +
                  c.why + "; it is registered at \"" + system + "\" instead\r\n");
  }
}

// The folder is refused and the fallback copy cannot be made, so PlaceUninstaller returns empty
// and RegisterUninstaller does not even open the key.
TEST_F(RegisterUninstallerTest, UnsafeFolderWithoutACopyInTheSystemDirectoryLeavesTheEntryAsItWas) {
  os.files.AddDir("C:\\Users\\Public");
  os.files.SetSecurity("C:\\Users\\Public", UsersMayChange());
  os.files.lockedPaths.insert("C:\\windows\\system32");  // nothing can be made there
  auto& key = os.registry.keys[model::ModelRegistry::Normalise(kUninstallKeyPath)];
  // A marker value; it must survive untouched.
  key["uninstallstring"] = {kRegExpandSz, "earlier"};
  testing::RecordingView view;
  RegisterUninstaller("C:\\Users\\Public", &view);
  EXPECT_EQ("earlier", Text("UninstallString"));
  EXPECT_EQ("WARNING - \"C:\\Users\\Public\\gwsvc.exe\" is not registered as the un-installer because Users "
            "(S-1-5-32-545) may change \"C:\\Users\\Public\", and no copy could be made in the system directory; "
            "the uninstall entry is left as it was\n",
            view.Text());
}

// The system directory is administrators' own by definition, however it is
// spelt and whatever the model says of its access rights.
TEST_F(RegisterUninstallerTest, SystemDirectoryNamedAsTheFolderIsTakenAsSafe) {
  // Open security on system32 would fail the folder checks if they ran; IsSystemDirectory returns
  // before them.
  os.files.SetSecurity("C:\\windows\\system32", UsersMayChange());
  testing::RecordingView view;
  // Mixed case and a trailing backslash: IsSystemDirectory strips trailing backslashes (leaving at
  // least three characters) and compares without case, so this still counts as the system
  // directory.
  RegisterUninstaller("C:\\WINDOWS\\System32\\", &view);
  EXPECT_EQ("", view.Text());
  // The entry keeps the folder as it was spelt, including the doubled backslash UninstallerIn
  // produces from the trailing one.
  EXPECT_EQ(std::string("\"C:\\WINDOWS\\System32\\\\gwsvc.exe\" -u") + '\0', Text("UninstallString"));
  // No security lookup happens at all for the system directory.
  EXPECT_EQ(0, os.core.CountCalls("GetNamedSecurityInfoA"));
}

// A link planted at the copy's name by whoever can write the folder: the
// file it points at keeps its bytes, and the entry names a copy that is
// really the program.
TEST_F(RegisterUninstallerTest, LinksPlantedAtTheCopysNameAreNeverWrittenThrough) {
  // A file outside the target folder that a write through the planted name would change.
  const std::string systemIni = "C:\\windows\\system.ini";
  const std::string planted = "C:\\Games\\Q2\\gwsvc.exe";
  const struct {
    const char* what;
    std::function<void(model::ModelPlatform&)> plant;
  } cases[] = {
      {"hard link", [&](model::ModelPlatform& os) { os.files.AddHardLink(planted, systemIni); }},
      {"symbolic link",
       [&](model::ModelPlatform& os) {
         os.files.AddHardLink(planted, systemIni);  // the model's link: a name for the same bytes
         os.files.reparsePoints.insert(planted);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model::ModelPlatform fresh;
    fresh.files.AddFile(fresh.system.executablePath, kProgram);
    fresh.files.AddFile(systemIni, "[drivers]\r\n");
    // In both cases copying onto the planted name fails, so the "could not be copied" branch of
    // PlaceUninstaller registers the system-directory copy.
    c.plant(fresh);
    testing::RecordingView view;
    RegisterUninstaller("C:\\Games\\Q2", &view);
    // ReplaceWholeFile writes a new file and renames it, so the bytes of the linked file stay as
    // they were.
    EXPECT_EQ("[drivers]\r\n", fresh.files.Contents(systemIni));
    EXPECT_EQ(kProgram, fresh.files.Contents("C:\\windows\\system32\\gwsvc.exe"));
    EXPECT_EQ(std::string("\"C:\\windows\\system32\\gwsvc.exe\" -u") + '\0',
              fresh.registry.Value(kUninstallKeyPath, "UninstallString")->bytes);
    // find returning 0 means the view's text starts with this warning.
    EXPECT_EQ(0u, view.Text().find("WARNING - The un-installer could not be copied to \"" + planted + "\""));
    // Only the planted name remains in the folder; the temporary file of the failed replace is
    // gone.
    EXPECT_TRUE(fresh.files.FilesIn("C:\\Games\\Q2").size() == 1) << "no temporary file left";
  }
}

// ---- where the install run puts it --------------------------------------

struct FolderCase {
  const char* name;
  std::vector<const char*> args;
  // The expected copy's path; also the path the entry's UninstallString must quote.
  std::string copy;  // empty: none
  // What options.uninstallerPath holds after parsing: set only by --uninstaller-path.
  std::string uninstallerPath;
};

// Each FolderCase runs as its own instance, named by its `name` field.
class RegisterUninstallerRunTest : public RunTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(RegisterUninstallerRunTest, InstallChoosesTheFolder) {
  const FolderCase& c = GetParam();
  os.files.AddDir("C:\\Games\\Quillbarrow");
  os.files.AddDir("D:\\Tools");
  // The arguments are parsed into the options the run reads.
  ReadArgs(c.args);

  EXPECT_EQ(-1, Run());
  EXPECT_EQ(c.uninstallerPath, options.uninstallerPath);
  // With --no-uninstall neither the key nor the copy in the system directory may exist.
  if (c.copy.empty()) {
    EXPECT_FALSE(os.registry.HasKey(kUninstallKeyPath));
    EXPECT_FALSE(os.files.HasFile("C:\\windows\\system32\\gwsvc.exe"));
  } else {
    EXPECT_EQ("setup program bytes", os.files.Contents(c.copy));
    EXPECT_EQ("\"" + c.copy + "\" -u" + '\0', os.registry.Value(kUninstallKeyPath, "UninstallString")->bytes);
  }
}

// --uninstaller-path takes precedence over a game folder given by --install-dlls whatever their
// order; a game folder alone becomes the un-installer's folder.
INSTANTIATE_TEST_SUITE_P(
    Folders, RegisterUninstallerRunTest,
    ::testing::Values(FolderCase{"Default", {}, "C:\\windows\\system32\\gwsvc.exe", ""},
                      FolderCase{"UninstallerPath", {"--uninstaller-path", "D:\\Tools"}, "D:\\Tools\\gwsvc.exe",
                                 "D:\\Tools"},
                      FolderCase{"GameFolder", {"--install-dlls", "C:\\Games\\Quillbarrow"},
                                 "C:\\Games\\Quillbarrow\\gwsvc.exe", ""},
                      FolderCase{"UninstallerPathBeforeGameFolder",
                                 {"--install-dlls", "C:\\Games\\Quillbarrow", "--uninstaller-path", "D:\\Tools"},
                                 "D:\\Tools\\gwsvc.exe", "D:\\Tools"},
                      FolderCase{"NoUninstall", {"--no-uninstall"}, "", ""}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// In the install run the line stands between the rights checks and the
// service control manager, and the run goes on as usual.
TEST_F(RunTest, InstallIntoFoldersTheEntryMustNotName) {
  // Expected folder of the registered copy in both cases.
  const std::string system = "C:\\windows\\system32";
  const struct {
    const char* what;
    std::vector<const char*> args;
    std::string warning;
  } cases[] = {
      {"game folder users can change",
       {"--install-dlls", "C:\\Games\\Quillbarrow"},
       "WARNING - \"C:\\Games\\Quillbarrow\\gwsvc.exe\" is not registered as the un-installer because Users "
       "(S-1-5-32-545) may change \"C:\\Games\\Quillbarrow\"; it is registered at \"C:\\windows\\system32\\gwsvc.exe\" "
       "instead\n"},
      {"un-installer folder that does not exist",
       {"--uninstaller-path", "C:\\NoSuchDir"},
       "WARNING - The un-installer could not be copied to \"C:\\NoSuchDir\\gwsvc.exe\"; it is registered at "
       "\"C:\\windows\\system32\\gwsvc.exe\" instead\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model::ModelPlatform fresh;
    fresh.files.AddFile(fresh.system.executablePath, "setup program bytes");
    fresh.trust.signatures[L"C:\\windows\\system32\\GlntWchA.exe"] = {};
    fresh.files.AddDir("C:\\Games\\Quillbarrow");
    // Makes the game folder fail the folder checks, which the first case relies on.
    fresh.files.SetSecurity("C:\\Games\\Quillbarrow", UsersMayChange());
    SetupOptions caseOptions;
    const SettingsScope caseSettings(caseOptions);
    ReadArgs(c.args);
    FakeRunHost runHost(fresh.core);
    EXPECT_EQ(-1, ExitCodeOf([&] { RunInstallOrUninstall(runHost); }));
    // The warning is the only text between the rights line and the service control manager line.
    EXPECT_EQ(0u, runHost.view.Text().find(kRights + c.warning + Pad("Opening Service Control Manager")));
    // The run still reaches its finished line after the warning.
    EXPECT_NE(std::string::npos, runHost.view.Text().find(kFinished));
    auto text = [&](const char* name) { return fresh.registry.Value(kUninstallKeyPath, name)->bytes; };
    EXPECT_EQ("\"" + system + "\\gwsvc.exe\" -u" + '\0', text("UninstallString"));
    EXPECT_EQ(system + '\0', text("InstallLocation"));
  }
}

// ---- the size an install reports ------------------------------------------

// EstimatedSize is the KiB (rounded up) of the files the install really put
// on disk, measured after the run: the un-installer copy, the two service
// programs and, with a game folder, the seven client files.
TEST_F(RunTest, EstimatedSizeIsWhatTheInstallPutOnDisk) {
  // Target of --install-dlls in the second case.
  const std::string game = "C:\\Games\\Quillbarrow";
  const struct {
    const char* what;
    std::vector<const char*> args;
    std::vector<std::string> files;
  } cases[] = {
      {"services only", {"-i", "--no-display", "--skip-tests"}, {}},
      {"with client files",
       {"-i", "--no-display", "--skip-tests", "--install-dlls", "C:\\Games\\Quillbarrow"},
       {game + "\\gw\\gwcl.dll", game + "\\gw\\gwag.dll", game + "\\gw\\gwns_c.dat",
        game + "\\gw\\htm\\wc002297.htm", game + "\\gw\\htm\\wa001375.htm", game + "\\gw\\dll\\wc002297.dll",
        game + "\\gw\\dll\\wa001375.dll"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model::ModelPlatform fresh;
    // Larger than one read of the measurement, and not a whole number of KiB.
    fresh.files.AddFile(fresh.system.executablePath, std::string(150000, 'p'));
    fresh.trust.signatures[L"C:\\windows\\system32\\GlntWchA.exe"] = {};
    fresh.files.AddDir(game);
    SetupOptions caseOptions;
    const SettingsScope caseSettings(caseOptions);
    ReadArgs(c.args);
    FakeRunHost runHost(fresh.core);
    ExitCodeOf([&] { RunInstallOrUninstall(runHost); });

    std::vector<std::string> files = c.files;
    // With a game folder the copy goes there and counts toward the size; otherwise the copy in the
    // system directory is counted.
    const std::string copy = c.files.empty() ? "C:\\windows\\system32\\gwsvc.exe" : game + "\\gwsvc.exe";
    files.insert(files.end(), {copy, kServiceAPath, kServiceBPath});
    std::uint64_t bytes = 0;
    for (const std::string& file : files) {
      EXPECT_TRUE(fresh.files.HasFile(file)) << file;
      bytes += fresh.files.Contents(file).size();
    }
    const model::ModelValue* size = fresh.registry.Value(kUninstallKeyPath, "EstimatedSize");
    ASSERT_NE(nullptr, size);
    ASSERT_EQ(kRegDword, size->type);
    ASSERT_EQ(4u, size->bytes.size());
    std::uint32_t kib = 0;
    // Reassembles the little-endian DWORD from byte 3 down to byte 0.
    for (int i = 3; i >= 0; --i) kib = kib << 8 | static_cast<unsigned char>(size->bytes[i]);
    // For example, 150000 bytes alone gives (150000 + 1023) / 1024 = 147 KiB, since 146 KiB is
    // only 149504 bytes.
    EXPECT_EQ((bytes + 1023) / 1024, kib) << bytes << " bytes";
  }
}

}  // namespace
}  // namespace gw::testing
