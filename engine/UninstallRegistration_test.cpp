#include "engine/UninstallRegistration.h"

#include <string>
#include <vector>

#include "support/Payload.h"
#include "tests/support/RunFixture.h"

namespace gw::testing {
namespace {

constexpr const char* kProgram = "setup program bytes";

class RegisterUninstallerTest : public ModelTest {
 protected:
  RegisterUninstallerTest() { os.files.AddFile(os.system.executablePath, kProgram); }

  const model::ModelValue* Value(const char* name) { return os.registry.Value(kUninstallKeyPath, name); }
  std::string Text(const char* name) {
    const model::ModelValue* value = Value(name);
    return value == nullptr ? "<missing>" : value->bytes;
  }
};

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
  // The six, then the five details of a standard entry (no install location
  // of its own in the system directory).
  EXPECT_EQ(11, os.core.CountCalls("RegSetValueExA"));
  EXPECT_EQ(0, os.registry.openKeys);
}

// On 64-bit Windows the system directory this 32-bit program is given is
// redirected to SysWOW64 for it alone; the entry names the copy where every
// program, 64-bit ones included, finds it.
TEST_F(RegisterUninstallerTest, On64BitWindowsTheDefaultFolderIsTheOneEveryProgramReaches) {
  os.system.wow64 = true;
  os.files.AddDir("C:\\windows\\SysWOW64");
  RegisterUninstaller("");
  EXPECT_EQ(kProgram, os.files.Contents("C:\\windows\\SysWOW64\\gwsvc.exe"));
  const std::string copy = "C:\\windows\\SysWOW64\\gwsvc.exe";
  EXPECT_EQ("\"" + copy + "\" -u" + '\0', Text("UninstallString"));
  EXPECT_EQ("\"" + copy + "\" -u --no-display" + '\0', Text("QuietUninstallString"));
  EXPECT_EQ(copy + '\0', Text("DisplayIcon"));

  // A folder given on the command line is taken as it is.
  os.files.AddDir("D:\\Tools");
  RegisterUninstaller("D:\\Tools");
  EXPECT_EQ(std::string("\"D:\\Tools\\gwsvc.exe\" -u") + '\0', Text("UninstallString"));
}

std::string Dword(std::uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

TEST_F(RegisterUninstallerTest, StandardEntryDetailsWithTheirTypes) {
  os.files.AddDir("C:\\Program Files\\Quorvale Tools");
  options.uninstallerPath = "C:\\Program Files\\Quorvale Tools";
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
  };
  for (const auto& expected : values) {
    const model::ModelValue* value = Value(expected.name);
    ASSERT_NE(nullptr, value) << expected.name;
    EXPECT_EQ(expected.type, value->type) << expected.name;
    EXPECT_EQ(expected.bytes, value->bytes) << expected.name;
  }
  ASSERT_NE(nullptr, Value("EstimatedSize"));
  EXPECT_EQ(kRegDword, Value("EstimatedSize")->type);
  EXPECT_EQ(4u, Value("EstimatedSize")->bytes.size());
}

// The install location is written only for a folder the publisher named for
// the un-installer; the system directory and the game folder belong to
// others. A value from an earlier install elsewhere goes.
TEST_F(RegisterUninstallerTest, InstallLocationOnlyForTheNamedFolder) {
  const struct {
    const char* what;
    std::string uninstallerPath;
    std::string gameFolder;
    std::string folder;
    bool written;
  } cases[] = {
      {"system directory", "", "", "", false},
      {"game folder", "", "C:\\Games\\Q", "C:\\Games\\Q", false},
      {"named folder", "D:\\Tools", "", "D:\\Tools", true},
      {"named folder beside a game folder", "D:\\Tools", "C:\\Games\\Q", "D:\\Tools", true},
      {"named folder that is the game folder", "c:\\games\\q", "C:\\Games\\Q", "c:\\games\\q", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model::ModelPlatform fresh;
    fresh.files.AddFile(fresh.system.executablePath, kProgram);
    fresh.files.AddDir("C:\\Games\\Q");
    fresh.files.AddDir("D:\\Tools");
    auto& key = fresh.registry.keys[model::ModelRegistry::Normalise(kUninstallKeyPath)];
    key["installlocation"] = {kRegSz, std::string("E:\\Old") + '\0'};
    options = SetupOptions{};
    options.uninstallerPath = c.uninstallerPath;
    options.installDlls = !c.gameFolder.empty();
    options.dllPath = c.gameFolder;
    RegisterUninstaller(c.folder);
    const model::ModelValue* location = fresh.registry.Value(kUninstallKeyPath, "InstallLocation");
    if (c.written) {
      ASSERT_NE(nullptr, location);
      EXPECT_EQ(c.folder + '\0', location->bytes);
    } else {
      EXPECT_EQ(nullptr, location);
    }
  }
}

TEST_F(RegisterUninstallerTest, ValuesAreWrittenInTheirOrder) {
  // The n-th write fails: exactly the values before it are there.
  const char* order[] = {"UninstallString", "DisplayName", "DisplayVersion", "HelpLink", "URLInfoAbout", "Publisher"};
  for (int failing = 0; failing < 6; ++failing) {
    model::ModelPlatform fresh;
    fresh.files.AddFile(fresh.system.executablePath, kProgram);
    fresh.core.FailCall("RegSetValueExA", 5, -1, failing);
    RegisterUninstaller("");
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(i < failing, fresh.registry.Value(kUninstallKeyPath, order[i]) != nullptr) << failing << order[i];
  }
}

TEST_F(RegisterUninstallerTest, GivenFolderIsTakenUnchangedAndQuoted) {
  os.files.AddDir("C:\\Program Files\\Glintwatch");
  RegisterUninstaller("C:\\Program Files\\Glintwatch");
  EXPECT_EQ(kProgram, os.files.Contents("C:\\Program Files\\Glintwatch\\gwsvc.exe"));
  // Quoted, so Windows cannot run "C:\Program.exe" instead.
  EXPECT_EQ(std::string("\"C:\\Program Files\\Glintwatch\\gwsvc.exe\" -u") + '\0', Text("UninstallString"));
}

TEST_F(RegisterUninstallerTest, ExistingKeyIsReusedAndOverwritten) {
  auto& key = os.registry.keys[model::ModelRegistry::Normalise(kUninstallKeyPath)];
  key["displayname"] = {kRegSz, "Old Name"};
  key["estimatedsize"] = {kRegSz, "1234"};
  key["comments"] = {kRegSz, "left alone"};
  os.files.AddFile("C:\\windows\\system32\\gwsvc.exe", "older copy");
  RegisterUninstaller("");
  EXPECT_EQ(0, os.core.CountCalls("RegCreateKeyA"));
  EXPECT_EQ(kRegExpandSz, Value("DisplayName")->type);
  EXPECT_EQ(std::string("Glintwatch Services") + '\0', Text("DisplayName"));
  EXPECT_EQ(kRegDword, Value("EstimatedSize")->type);
  // A value the entry does not write stays as it was.
  EXPECT_EQ("left alone", Text("Comments"));
  EXPECT_EQ(kProgram, os.files.Contents("C:\\windows\\system32\\gwsvc.exe"));
}

TEST_F(RegisterUninstallerTest, KeyThatCannotBeOpenedIsCreatedAndOpenedAgain) {
  os.core.FailCall("RegOpenKeyExA", 5);
  RegisterUninstaller("");
  EXPECT_EQ(1, os.core.CountCalls("RegCreateKeyA"));
  EXPECT_EQ(2, os.core.CountCalls("RegOpenKeyExA"));
  EXPECT_EQ(std::string("Quorvale, Inc.") + '\0', Text("Publisher"));
  EXPECT_EQ(0, os.registry.openKeys);
}

TEST_F(RegisterUninstallerTest, SilentFailures) {
  struct Case {
    const char* what;
    std::function<void(model::ModelPlatform&)> fail;
    bool copied;
    bool values;
  } cases[] = {
      {"key neither opened nor created",
       [](model::ModelPlatform& os) {
         os.core.FailCall("RegOpenKeyExA", 5, -1);
         os.core.FailCall("RegCreateKeyA", 5);
       },
       true, false},
      {"created but not opened", [](model::ModelPlatform& os) { os.core.FailCall("RegOpenKeyExA", 5, 2); }, true, false},
      // No copy, no entry naming one.
      {"program file missing", [](model::ModelPlatform& os) { os.files.RemoveFile(os.system.executablePath); }, false,
       false},
      {"copy refused", [](model::ModelPlatform& os) { os.core.FailCall("CopyFileA", 5); }, false, false},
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

TEST_F(RegisterUninstallerTest, FolderTooLongForThePathIsRefused) {
  // folder + "\gwsvc.exe -u" must fit 1,023 characters and the zero.
  const std::string tail = "\\gwsvc.exe -u";
  const std::string fits = "C:\\" + std::string(1023 - tail.size() - 3, 'f');
  const std::string tooLong = fits + "g";
  os.files.AddDir(fits);
  os.files.AddDir(tooLong);

  // Refused, not cut: the copy in the system directory stands in.
  RegisterUninstaller(tooLong);
  EXPECT_FALSE(os.files.HasFile(tooLong + "\\gwsvc.exe"));
  EXPECT_EQ(std::string("\"C:\\windows\\system32\\gwsvc.exe\" -u") + '\0', Text("UninstallString"));

  RegisterUninstaller(fits);
  EXPECT_TRUE(os.files.HasFile(fits + "\\gwsvc.exe"));
  EXPECT_EQ("\"" + fits + "\\gwsvc.exe\" -u" + '\0', Text("UninstallString"));
}

TEST_F(RegisterUninstallerTest, ProgramNameIsCutAfterTheLastBackslash) {
  os.system.executablePath = "C:\\Users\\player\\Downloads\\gwsvc (1).exe";
  os.files.AddFile(os.system.executablePath, kProgram);
  RegisterUninstaller("");
  EXPECT_EQ(kProgram, os.files.Contents("C:\\windows\\system32\\gwsvc (1).exe"));
  EXPECT_EQ(std::string("\"C:\\windows\\system32\\gwsvc (1).exe\" -u") + '\0', Text("UninstallString"));
}

// ---- where the install run puts it --------------------------------------

struct FolderCase {
  const char* name;
  std::vector<const char*> args;
  std::string copy;  // empty: none
  std::string uninstallerPath;
};

class RegisterUninstallerRunTest : public RunTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(RegisterUninstallerRunTest, InstallChoosesTheFolder) {
  const FolderCase& c = GetParam();
  os.files.AddDir("C:\\Games\\Quillbarrow");
  os.files.AddDir("D:\\Tools");
  ReadArgs(c.args);

  EXPECT_EQ(-1, Run());
  EXPECT_EQ(c.uninstallerPath, options.uninstallerPath);
  if (c.copy.empty()) {
    EXPECT_FALSE(os.registry.HasKey(kUninstallKeyPath));
    EXPECT_EQ(0, os.core.CountCalls("CopyFileA"));
  } else {
    EXPECT_EQ("setup program bytes", os.files.Contents(c.copy));
    EXPECT_EQ("\"" + c.copy + "\" -u" + '\0', os.registry.Value(kUninstallKeyPath, "UninstallString")->bytes);
  }
}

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

// ---- the size an install reports ------------------------------------------

// EstimatedSize is the KiB (rounded up) of the files the install really put
// on disk, measured after the run: the un-installer copy, the two service
// programs and, with a game folder, the seven client files.
TEST_F(RunTest, EstimatedSizeIsWhatTheInstallPutOnDisk) {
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
    for (int i = 3; i >= 0; --i) kib = kib << 8 | static_cast<unsigned char>(size->bytes[i]);
    EXPECT_EQ((bytes + 1023) / 1024, kib) << bytes << " bytes";
  }
}

}  // namespace
}  // namespace gw::testing
