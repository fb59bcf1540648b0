// An install on a machine whose ANSI code page is 932, from a setup program
// and into a game folder whose names hold characters with a 0x5C second byte
// ("表" is 0x95 0x5C): every file lands under its own name, and the uninstall
// entry names the copy that was made.
#include <string>

#include "tests/support/RunFixture.h"

namespace gw::testing {
namespace {

const std::string kGame = "C:\\\x83\x51\x81\x5B\x83\x80\\\x95\x5C\x8E\xA6";  // C:\ゲーム\表示
const std::string kProgramName = "\x95\x5C.exe";                              // 表.exe

TEST_F(RunTest, InstallUnderADoubleByteCodePageKeepsEveryNameWhole) {
  os.system.codePage = 932;
  os.system.executablePath = "C:\\Users\\player\\Downloads\\" + kProgramName;
  os.files.AddFile(os.system.executablePath, "setup program bytes");
  os.files.AddDir(kGame);
  ReadArgs({"-i", "--no-display", "--i-accept-the-gw-eula", "--skip-tests", "--install-dlls", kGame.c_str()});

  EXPECT_EQ(-1, Run());
  const std::string copy = kGame + "\\" + kProgramName;
  EXPECT_EQ("setup program bytes", os.files.Contents(copy));
  EXPECT_FALSE(os.files.HasFile(kGame + "\\.exe"));
  EXPECT_EQ("\"" + copy + "\" -u" + '\0', os.registry.Value(kUninstallKeyPath, "UninstallString")->bytes);
  EXPECT_EQ(copy + '\0', os.registry.Value(kUninstallKeyPath, "DisplayIcon")->bytes);
  EXPECT_TRUE(os.files.HasFile(kGame + "\\gw\\gwcl.dll"));
  EXPECT_TRUE(os.files.HasFile(kGame + "\\gw\\dll\\wa001375.dll"));
  EXPECT_EQ("cl_glintwatch 1\r\n", os.files.Contents(kGame + "\\gw\\gwclgame.cfg"));
}

}  // namespace
}  // namespace gw::testing
