#include "engine/ClientFiles.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/test/RunFixture.h"
#include "tests/support/TempFiles.h"

namespace gw::testing {
namespace {

constexpr const char* kGame = "C:\\Games\\Quillbarrow";
constexpr const char* kConfig = "C:\\Games\\Quillbarrow\\gw\\gwclgame.cfg";

// The seven files in the order they are written.
const std::vector<std::string> kClientFiles = {
    "C:\\Games\\Quillbarrow\\gw\\gwcl.dll",
    "C:\\Games\\Quillbarrow\\gw\\gwag.dll",
    "C:\\Games\\Quillbarrow\\gw\\gwns_c.dat",
    "C:\\Games\\Quillbarrow\\gw\\htm\\wc002297.htm",
    "C:\\Games\\Quillbarrow\\gw\\htm\\wa001375.htm",
    "C:\\Games\\Quillbarrow\\gw\\dll\\wc002297.dll",
    "C:\\Games\\Quillbarrow\\gw\\dll\\wa001375.dll",
};

const std::string kInstalled = Pad("Installing Glintwatch DLLs") + "OK\n";
const std::string kEnabled = Pad("Enabling Glintwatch Client") + "OK\n";

class ClientFilesTest : public ModelTest {
 protected:
  ClientFilesTest() {
    options.installDlls = true;
    options.dllPath = kGame;
  }

  void Install() { InstallClientFiles(host.view, kGame, MakeClientFolders(kGame)); }
  int Enable() {
    return ExitCodeOf([&] { EnableGameClient(host, MakeClientFolders(kGame)); });
  }
  // Each client file already there, holding its own name.
  void AddOldFiles() {
    for (const auto& path : kClientFiles) os.files.AddFile(path, "old " + path);
  }

  FakeRunHost host{os.core};
};

TEST_F(ClientFilesTest, FolderNamesFollowTheGameFolderUnchanged) {
  const ClientFolders folders = MakeClientFolders("D:\\Game\\");
  EXPECT_EQ("D:\\Game\\\\gw", folders.client);
  EXPECT_EQ("D:\\Game\\\\gw\\htm", folders.pages);
  EXPECT_EQ("D:\\Game\\\\gw\\dll", folders.library);
}

TEST_F(ClientFilesTest, GameFolderWithoutGwGetsFoldersFilesAndConfiguration) {
  os.files.AddDir(kGame);
  Install();
  EXPECT_EQ(-1, Enable());

  EXPECT_EQ(kInstalled + kEnabled, host.view.Text());
  EXPECT_EQ(std::vector<StyledRun>({Good("OK\n"), Good("OK\n")}), host.view.ColouredRuns());
  for (const char* folder : {"\\gw", "\\gw\\htm", "\\gw\\dll"})
    EXPECT_TRUE(os.files.DirExists(std::string(kGame) + folder)) << folder;
  for (const auto& path : kClientFiles) {
    EXPECT_TRUE(os.files.HasFile(path)) << path;
    EXPECT_FALSE(os.files.Contents(path).empty()) << path;
    EXPECT_FALSE(TempLeft(os.files, path)) << path;
  }
  // The library folder holds byte-identical copies of the two libraries.
  EXPECT_EQ(os.files.Contents(kClientFiles[0]), os.files.Contents(kClientFiles[5]));
  EXPECT_EQ(os.files.Contents(kClientFiles[1]), os.files.Contents(kClientFiles[6]));
  EXPECT_NE(os.files.Contents(kClientFiles[0]), os.files.Contents(kClientFiles[1]));
  EXPECT_EQ(std::string("cl_glintwatch 1\r\n"), os.files.Contents(kConfig));
  EXPECT_EQ(17u, os.files.Contents(kConfig).size());
  EXPECT_FALSE(TempLeft(os.files, kConfig));
  EXPECT_EQ(AsLog(host.view.Text()), LogFile());
}

TEST_F(ClientFilesTest, NoOverwriteLeavesExistingFilesButRewritesTheConfiguration) {
  AddOldFiles();
  os.files.AddFile(kConfig, "cl_glintwatch 0\r\nname \"player\"\r\n");
  options.installNoOverwrite = true;
  Install();
  EXPECT_EQ(-1, Enable());
  EXPECT_EQ(kInstalled + kEnabled, host.view.Text());
  for (const auto& path : kClientFiles) EXPECT_EQ("old " + path, os.files.Contents(path));
  EXPECT_EQ("cl_glintwatch 1\r\n", os.files.Contents(kConfig));
}

TEST_F(ClientFilesTest, NoOverwriteStillWritesTheMissingFiles) {
  os.files.AddFile(kClientFiles[0], "old");
  options.installNoOverwrite = true;
  Install();
  EXPECT_EQ("old", os.files.Contents(kClientFiles[0]));
  EXPECT_NE("old", os.files.Contents(kClientFiles[5]));
  for (const auto& path : kClientFiles) EXPECT_TRUE(os.files.HasFile(path)) << path;
}

TEST_F(ClientFilesTest, WithoutNoOverwriteEveryFileIsReplaced) {
  AddOldFiles();
  Install();
  for (const auto& path : kClientFiles) EXPECT_NE("old " + path, os.files.Contents(path)) << path;
}

TEST_F(ClientFilesTest, ConfigurationWithOtherSettingsKeepsOnlyTheSwitch) {
  os.files.AddFile(kConfig, "name \"player\"\ncl_glintwatch 0\nrate 25000\n");
  EXPECT_EQ(-1, Enable());
  EXPECT_EQ("cl_glintwatch 1\r\n", os.files.Contents(kConfig));
}

TEST_F(ClientFilesTest, EachFileThatCannotBeWrittenIsNamedAndTheRestStillGo) {
  const std::vector<std::string> messages = {
      "ERROR - Failed to extract gwcl.dll\n",
      "ERROR - Failed to extract gwag.dll\n",
      "ERROR - Failed to extract gwns.dat\n",  // named without "_c"
      "ERROR - Failed to extract C:\\Games\\Quillbarrow\\gw\\htm\\wc002297.htm\n",
      "ERROR - Failed to extract C:\\Games\\Quillbarrow\\gw\\htm\\wa001375.htm\n",
      "ERROR - Failed to extract C:\\Games\\Quillbarrow\\gw\\dll\\wc002297.dll\n",
      "ERROR - Failed to extract C:\\Games\\Quillbarrow\\gw\\dll\\wa001375.dll\n",
  };
  for (std::size_t row = 0; row < kClientFiles.size(); ++row) {
    SCOPED_TRACE(kClientFiles[row]);
    model::ModelPlatform fresh;
    fresh.files.AddDir(kGame);
    fresh.files.lockedPaths.insert(kClientFiles[row]);
    FakeRunHost freshHost(fresh.core);
    InstallClientFiles(freshHost.view, kGame, MakeClientFolders(kGame));
    EXPECT_EQ(Pad("Installing Glintwatch DLLs") + messages[row] + "OK\n", freshHost.view.Text());
    EXPECT_EQ(std::vector<StyledRun>{Good("OK\n")}, freshHost.view.ColouredRuns());
    for (std::size_t other = 0; other < kClientFiles.size(); ++other)
      EXPECT_EQ(other != row, fresh.files.HasFile(kClientFiles[other])) << kClientFiles[other];
  }
  InstallPlatform(&os.platform);
}

TEST_F(ClientFilesTest, MissingGameFolderWritesNothingAndTheConfigurationEndsTheRun) {
  Install();
  EXPECT_EQ(Pad("Installing Glintwatch DLLs") + "ERROR - Install drectory doesn't exist\nOK\n", host.view.Text());
  EXPECT_FALSE(os.files.DirExists(kGame));
  EXPECT_FALSE(os.files.DirExists(std::string(kGame) + "\\gw"));

  EXPECT_EQ(6, Enable());
  EXPECT_EQ(std::vector<std::string>{"  **ERROR:  Cannot create \"gwclgame.cfg\".  Please make sure that the install "
                                     "path specified exists and that you have full access to it."},
            os.ui.BoxTexts());
  EXPECT_EQ(std::vector<std::string>{"force-close"}, host.events);
}

TEST_F(ClientFilesTest, ConfigurationFailuresEndWithExitCodeSix) {
  struct Case {
    const char* what;
    bool exists;
    std::function<void(model::ModelPlatform&)> fail;
    std::string line;
    std::string box;
  } cases[] = {
      {"create", false, [](model::ModelPlatform& os) { os.core.FailCall("CreateFileW:new", 5); },
       "ERROR - Failed to create \"gwclgame.cfg\"\n",
       "  **ERROR:  Cannot create \"gwclgame.cfg\".  Please make sure that the install path specified exists and that "
       "you have full access to it."},
      {"open", true, [](model::ModelPlatform& os) { os.core.FailCall("CreateFileA:read", 5); },
       "ERROR - Failed to open \"gwclgame.cfg\"\n",
       "  **ERROR:  Cannot open \"gwclgame.cfg\".  Please make sure that the install path specified exists and that you "
       "have full access to it."},
      {"write", true, [](model::ModelPlatform& os) { os.files.lockedPaths.insert(kConfig); },
       "ERROR - Failed to write to \"gwclgame.cfg\"\n",
       "  **ERROR:  Cannot write to \"gwclgame.cfg\".  Please make sure that the install path specified exists and that "
       "you have full access to it."},
      {"write part-way", true, [](model::ModelPlatform& os) { os.core.FailCall("WriteFile", 5); },
       "ERROR - Failed to write to \"gwclgame.cfg\"\n",
       "  **ERROR:  Cannot write to \"gwclgame.cfg\".  Please make sure that the install path specified exists and that "
       "you have full access to it."},
  };
  for (bool noDisplay : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (noDisplay ? " no-display" : ""));
      model::ModelPlatform fresh;
      fresh.files.AddDir(std::string(kGame) + "\\gw");
      if (c.exists) fresh.files.AddFile(kConfig, "cl_glintwatch 0\r\n");
      c.fail(fresh);
      options.noDisplay = noDisplay;
      FakeRunHost freshHost(fresh.core);
      EXPECT_EQ(6, ExitCodeOf([&] { EnableGameClient(freshHost, MakeClientFolders(kGame)); }));
      EXPECT_EQ(Pad("Enabling Glintwatch Client") + c.line, freshHost.view.Text());
      EXPECT_EQ(noDisplay ? std::vector<std::string>{} : std::vector<std::string>{c.box}, fresh.ui.BoxTexts());
      EXPECT_EQ(std::vector<std::string>{"force-close"}, freshHost.events);
      // A configuration that was there is never left half-written.
      if (c.exists) {
        EXPECT_EQ("cl_glintwatch 0\r\n", fresh.files.Contents(kConfig));
      }
      EXPECT_FALSE(TempLeft(fresh.files, kConfig));
    }
  }
  InstallPlatform(&os.platform);
}

}  // namespace
}  // namespace gw::testing
