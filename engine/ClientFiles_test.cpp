/*
 * Tests the client file and configuration steps against a model platform. InstallClientFiles
 * writes seven files into the gw, gw\htm and gw\dll folders that MakeClientFolders builds.
 * EnableGameClient runs inside RunOnHost and replaces gwclgame.cfg with a single switch line. The
 * checks read the transcript text and its coloured runs, the files left on disk, the message boxes
 * and the host's events. Each failure case builds its own ModelPlatform and FakeRunHost, so a
 * locked path or a failed call cannot carry over to the next case.
 */
#include "engine/ClientFiles.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/RunEnd.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempFiles.h"

namespace gw::testing {
namespace {

// kGame has no trailing separator, so the folders built from it have single backslashes, unlike
// the trailing-backslash case in FolderNamesFollowTheGameFolderUnchanged.
constexpr const char* kGame = "C:\\Games\\Quillbarrow";
// The configuration lives in the client folder gw, not in the game folder itself.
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

// A step that ends cleanly shows its label and then OK, as both steps do in the passing tests
// below.
const std::string kInstalled = Pad("Installing Glintwatch DLLs") + "OK\n";
const std::string kEnabled = Pad("Enabling Glintwatch Client") + "OK\n";

class ClientFilesTest : public ModelTest {
 protected:
  // Every test starts with the DLL install on and pointed at kGame; single tests add
  // installNoOverwrite or noDisplay on top.
  ClientFilesTest() {
    options.installDlls = true;
    options.dllPath = kGame;
  }

  // Install and Enable both build their folders from kGame on each call, so they always agree on
  // where gw lies.
  void Install() { InstallClientFiles(host.view, kGame, MakeClientFolders(kGame)); }
  // Runs only the configuration step inside a host run. The result is -1 when EnableGameClient
  // returns and the run reaches RunEnd::Finish, and 6 when the step ends the process.
  int Enable() {
    return ExitCodeOf([&] {
      RunOnHost(host, [&](RunContext& run) {
        EnableGameClient(run, MakeClientFolders(kGame));
        return RunEnd::Finish();
      });
    });
  }
  // Each client file already there, holding its own name.
  void AddOldFiles() {
    // Contents of "old " plus the path make each file tell apart, so a test can see which files
    // were left alone and which were rewritten.
    for (const auto& path : kClientFiles) os.files.AddFile(path, "old " + path);
  }

  // The host shares os.core with the fixture's platform, so the files and calls the code under
  // test sees are the ones the test inspects.
  FakeRunHost host{os.core};
};

TEST_F(ClientFilesTest, FolderNamesFollowTheGameFolderUnchanged) {
  // The trailing backslash is kept, so "D:\Game\" plus "\gw" gives a doubled separator: the folder
  // is joined exactly as given.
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
  // Both OK results are in the good colour and nothing else is coloured.
  EXPECT_EQ(std::vector<StyledRun>({Good("OK\n"), Good("OK\n")}), host.view.ColouredRuns());
  for (const char* folder : {"\\gw", "\\gw\\htm", "\\gw\\dll"})
    EXPECT_TRUE(os.files.DirExists(std::string(kGame) + folder)) << folder;
  for (const auto& path : kClientFiles) {
    EXPECT_TRUE(os.files.HasFile(path)) << path;
    EXPECT_FALSE(os.files.Contents(path).empty()) << path;
    // After the step, no temporary file may remain beside any target.
    EXPECT_FALSE(TempLeft(os.files, path)) << path;
  }
  // The library folder holds byte-identical copies of the two libraries.
  EXPECT_EQ(os.files.Contents(kClientFiles[0]), os.files.Contents(kClientFiles[5]));
  EXPECT_EQ(os.files.Contents(kClientFiles[1]), os.files.Contents(kClientFiles[6]));
  // The two libraries differ, so each copy above matches its own source rather than one shared
  // payload.
  EXPECT_NE(os.files.Contents(kClientFiles[0]), os.files.Contents(kClientFiles[1]));
  EXPECT_EQ(std::string("cl_glintwatch 1\r\n"), os.files.Contents(kConfig));
  // 17 bytes: the 15 characters of "cl_glintwatch 1" plus CR and LF, with no trailing NUL.
  EXPECT_EQ(17u, os.files.Contents(kConfig).size());
  EXPECT_FALSE(TempLeft(os.files, kConfig));
  // The log file holds the same text as the view.
  EXPECT_EQ(AsLog(host.view.Text()), LogFile());
}

TEST_F(ClientFilesTest, NoOverwriteLeavesExistingFilesButRewritesTheConfiguration) {
  AddOldFiles();
  // The old configuration carries a second setting. It is still replaced whole, because
  // no-overwrite covers only the seven client files.
  os.files.AddFile(kConfig, "cl_glintwatch 0\r\nname \"player\"\r\n");
  options.installNoOverwrite = true;
  Install();
  EXPECT_EQ(-1, Enable());
  EXPECT_EQ(kInstalled + kEnabled, host.view.Text());
  for (const auto& path : kClientFiles) EXPECT_EQ("old " + path, os.files.Contents(path));
  EXPECT_EQ("cl_glintwatch 1\r\n", os.files.Contents(kConfig));
}

TEST_F(ClientFilesTest, NoOverwriteStillWritesTheMissingFiles) {
  // Only gwcl.dll is there beforehand. Its copy in gw\dll is still written fresh rather than taken
  // from the file on disk.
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
  // The old file uses LF-only lines and has other settings. The result is the single switch line
  // with CRLF, and nothing of the old file is kept.
  os.files.AddFile(kConfig, "name \"player\"\ncl_glintwatch 0\nrate 25000\n");
  EXPECT_EQ(-1, Enable());
  EXPECT_EQ("cl_glintwatch 1\r\n", os.files.Contents(kConfig));
}

TEST_F(ClientFilesTest, EachFileThatCannotBeWrittenIsNamedAndTheRestStillGo) {
  // The first three files are named by bare name in the message, and the four in subfolders by
  // full path.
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
    // Locking one path makes only that write fail, one row at a time.
    fresh.files.lockedPaths.insert(kClientFiles[row]);
    FakeRunHost freshHost(fresh.core);
    InstallClientFiles(freshHost.view, kGame, MakeClientFolders(kGame));
    // The failure line comes before the step's OK. A failed file does not change the step's
    // result, and only the OK is coloured.
    EXPECT_EQ(Pad("Installing Glintwatch DLLs") + messages[row] + "OK\n", freshHost.view.Text());
    EXPECT_EQ(std::vector<StyledRun>{Good("OK\n")}, freshHost.view.ColouredRuns());
    // Every other file is still written, and only the locked one is absent.
    for (std::size_t other = 0; other < kClientFiles.size(); ++other)
      EXPECT_EQ(other != row, fresh.files.HasFile(kClientFiles[other])) << kClientFiles[other];
  }
}

TEST_F(ClientFilesTest, MissingGameFolderWritesNothingAndTheConfigurationEndsTheRun) {
  Install();
  // With no game folder, the step shows one error line and still ends OK. Neither the game folder
  // nor gw is created.
  EXPECT_EQ(Pad("Installing Glintwatch DLLs") + "ERROR - Install drectory doesn't exist\nOK\n", host.view.Text());
  EXPECT_FALSE(os.files.DirExists(kGame));
  EXPECT_FALSE(os.files.DirExists(std::string(kGame) + "\\gw"));

  // The configuration step then cannot create the file: exit code 6, the create box, and a
  // force-close event on the host.
  EXPECT_EQ(6, Enable());
  EXPECT_EQ(std::vector<std::string>{"  **ERROR:  Cannot create \"gwclgame.cfg\".  Please make sure that the install "
                                     "path specified exists and that you have full access to it."},
            os.ui.BoxTexts());
  EXPECT_EQ(std::vector<std::string>{"force-close"}, host.events);
}

TEST_F(ClientFilesTest, ConfigurationFailuresEndWithExitCodeSix) {
  // Each case gives whether a configuration is there beforehand, how the failure is injected, and
  // the expected line and box.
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
  // Each case runs with and without noDisplay. The transcript, the exit code and the force-close
  // stay the same; only the box is dropped.
  for (bool noDisplay : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (noDisplay ? " no-display" : ""));
      model::ModelPlatform fresh;
      // Only gw exists, so the configuration's folder is present and each failure comes from the
      // injected fault.
      fresh.files.AddDir(std::string(kGame) + "\\gw");
      if (c.exists) fresh.files.AddFile(kConfig, "cl_glintwatch 0\r\n");
      c.fail(fresh);
      // options belongs to the fixture and is shared across passes, so it is set again on each
      // one.
      options.noDisplay = noDisplay;
      FakeRunHost freshHost(fresh.core);
      EXPECT_EQ(6, ExitCodeOf([&] {
        RunOnHost(freshHost, [&](RunContext& run) {
          EnableGameClient(run, MakeClientFolders(kGame));
          return RunEnd::Finish();
        });
      }));
      EXPECT_EQ(Pad("Enabling Glintwatch Client") + c.line, freshHost.view.Text());
      EXPECT_EQ(noDisplay ? std::vector<std::string>{} : std::vector<std::string>{c.box}, fresh.ui.BoxTexts());
      EXPECT_EQ(std::vector<std::string>{"force-close"}, freshHost.events);
      // A configuration that was there is never left half-written.
      if (c.exists) {
        // Failures to open, to write, and to write part-way all leave the earlier bytes in place.
        EXPECT_EQ("cl_glintwatch 0\r\n", fresh.files.Contents(kConfig));
      }
      EXPECT_FALSE(TempLeft(fresh.files, kConfig));
    }
  }
}

// A user who can write the game folder plants links for the elevated
// install: a linked folder below the game folder gets no files, a linked or
// hard-linked file is not written through. The game folder itself may be a
// link (a moved game).
TEST_F(ClientFilesTest, PlantedLinksGetNoWrites) {
  const std::string gw = std::string(kGame) + "\\gw";
  const std::string systemIni = "C:\\windows\\system.ini";
  const std::string systemText = "[drivers]\r\n";
  struct Case {
    const char* what;
    std::function<void(model::ModelPlatform&)> plant;
    std::vector<bool> written;  // per client file
    int exitCode;
    std::string configLine;
  } cases[] = {
      {"game folder is a junction", [](model::ModelPlatform& os) { os.files.reparsePoints.insert(kGame); },
       std::vector<bool>(7, true), -1, "OK\n"},
      {"gw is a link to the system directory",
       [&](model::ModelPlatform& os) {
         // gw is an existing reparse point. Every extract fails, nothing is made inside it, and
         // the configuration cannot be created (exit code 6).
         os.files.AddDir(gw);
         os.files.reparsePoints.insert(gw);
       },
       std::vector<bool>(7, false), 6, "ERROR - Failed to create \"gwclgame.cfg\"\n"},
      {"gw\\htm is a link",
       [&](model::ModelPlatform& os) {
         os.files.AddDir(gw + "\\htm");
         // Only the two files under gw\htm fail. The gw and gw\dll files are still written, and
         // the step ends OK.
         os.files.reparsePoints.insert(gw + "\\htm");
       },
       {true, true, true, false, false, true, true}, -1, "OK\n"},
      {"gwag.dll and gwclgame.cfg are hard links to a system file",
       [&](model::ModelPlatform& os) {
         // Hard links to system.ini are not written through. gwag.dll reports a failure, and the
         // configuration write fails with exit code 6.
         os.files.AddHardLink(kClientFiles[1], systemIni);
         os.files.AddHardLink(kConfig, systemIni);
       },
       {true, false, true, true, true, true, true}, 6, "ERROR - Failed to write to \"gwclgame.cfg\"\n"},
      {"gwclgame.cfg is a dangling link",
       [&](model::ModelPlatform& os) {
         os.files.AddDir(gw);
         // The configuration path is a link with no target. Creating it fails instead of following
         // the link.
         os.files.reparsePoints.insert(kConfig);
       },
       std::vector<bool>(7, true), 6, "ERROR - Failed to create \"gwclgame.cfg\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model::ModelPlatform fresh;
    fresh.files.AddDir(kGame);
    // system.ini exists in every case, so the test can show it is never altered.
    fresh.files.AddFile(systemIni, systemText);
    c.plant(fresh);
    FakeRunHost freshHost(fresh.core);
    InstallClientFiles(freshHost.view, kGame, MakeClientFolders(kGame));
    const int code = ExitCodeOf([&] {
        RunOnHost(freshHost, [&](RunContext& run) {
          EnableGameClient(run, MakeClientFolders(kGame));
          return RunEnd::Finish();
        });
      });
    EXPECT_EQ(c.exitCode, code);
    EXPECT_EQ(systemText, fresh.files.Contents(systemIni));
    std::string expected = Pad("Installing Glintwatch DLLs");
    const std::vector<std::string> names = {"gwcl.dll", "gwag.dll", "gwns.dat"};
    for (std::size_t row = 0; row < kClientFiles.size(); ++row) {
      // The expected transcript is rebuilt from each case's written flags, naming the first three
      // files bare and the rest by full path.
      if (!c.written[row]) expected += "ERROR - Failed to extract " + (row < 3 ? names[row] : kClientFiles[row]) + "\n";
      // A file counts as written only when it has a single link and more than 100 bytes. A hard
      // link to system.ini or an empty file does not count.
      const bool plain = fresh.files.Inspect(kClientFiles[row]).links == 1;
      EXPECT_EQ(c.written[row], plain && fresh.files.Contents(kClientFiles[row]).size() > 100) << kClientFiles[row];
    }
    expected += "OK\n" + Pad("Enabling Glintwatch Client") + c.configLine;
    EXPECT_EQ(expected, freshHost.view.Text());
    // When gw is a link, nothing at all is made inside it, not even the htm folder.
    if (std::string(c.what).find("system directory") != std::string::npos) {
      EXPECT_FALSE(fresh.files.DirExists(gw + "\\htm")) << "nothing made inside the link";
      EXPECT_TRUE(fresh.files.FilesIn(gw).empty());
    }
  }
}

// The folders are held while the files go in: another program cannot swap
// gw\htm for a link between the look and the writes.
TEST_F(ClientFilesTest, FoldersCannotBeSwappedWhileTheyAreWritten) {
  os.files.AddDir(kGame);
  const std::string pages = std::string(kGame) + "\\gw\\htm";
  std::vector<std::string> tries;
  // Before the first new file is created, the hook tries once to remove gw\htm and records whether
  // the model allowed it.
  os.files.beforeCreateNew = [&](const std::string& path) {
    if (tries.empty()) tries.push_back(os.files.RemoveDir(pages) ? "removed" : "refused");
  };
  Install();
  // "refused": the folder is held while files go into it.
  EXPECT_EQ(std::vector<std::string>{"refused"}, tries);
  EXPECT_EQ(kInstalled, host.view.Text());
  EXPECT_TRUE(os.files.heldFolders.empty()) << "released at the end";
}

// Only the configuration's lines matter and all of them are discarded: a
// huge (here 300 MB, sparse) file is read no further than a bounded piece.
TEST_F(ClientFilesTest, HugeConfigurationIsReadInBoundedPieces) {
  os.files.AddFile(kConfig, "cl_glintwatch 0\r\n");
  // The reported size is 300 MB, while the real contents are one short line.
  os.files.SetReportedSize(kConfig, 300ull * 1024 * 1024);
  EXPECT_EQ(-1, Enable());
  EXPECT_EQ(kEnabled, host.view.Text());
  EXPECT_EQ("cl_glintwatch 1\r\n", os.files.Contents(kConfig));
  EXPECT_GT(os.files.bytesRead, 0u);
  // At most 1 MiB is read, however large the file claims to be.
  EXPECT_LE(os.files.bytesRead, 1024u * 1024u);
}

// A game folder of 236 characters: the four files below gw\htm and gw\dll
// have paths of 256 characters, and are written like the rest.
TEST_F(ClientFilesTest, LongGameFolderStillGetsEveryFile) {
  // "C:\Games\" is 9 characters, so 227 q's make 236. Adding "\gw\htm\wc002297.htm" (20
  // characters) gives 256.
  const std::string game = "C:\\Games\\" + std::string(236 - 9, 'q');
  ASSERT_EQ(236u, game.size());
  os.files.AddDir(game);
  InstallClientFiles(host.view, game, MakeClientFolders(game));
  EXPECT_EQ(-1, ExitCodeOf([&] {
    RunOnHost(host, [&](RunContext& run) {
      EnableGameClient(run, MakeClientFolders(game));
      return RunEnd::Finish();
    });
  }));
  EXPECT_EQ(kInstalled + kEnabled, host.view.Text());
  for (const char* name : {"\\gw\\htm\\wc002297.htm", "\\gw\\htm\\wa001375.htm", "\\gw\\dll\\wc002297.dll",
                           "\\gw\\dll\\wa001375.dll"}) {
    EXPECT_EQ(256u, (game + name).size());
    EXPECT_TRUE(os.files.HasFile(game + name)) << name;
  }
  EXPECT_EQ("cl_glintwatch 1\r\n", os.files.Contents(game + "\\gw\\gwclgame.cfg"));
}

}  // namespace
}  // namespace gw::testing
