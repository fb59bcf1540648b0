// Narrow paths in double-byte code pages: "表" is 0x95 0x5C and "ソ" 0x83 0x5C
// in code page 932, "乗" 0x81 0x5C in 936; "ア" (0x83 0x41) and "ヂ"
// (0x83 0x61) differ only in a trail byte that looks like a letter's case.
#include "platform/NarrowPath.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/model/ModelPlatform.h"

namespace gw {
namespace {

const std::string kGames932 = "C:\\\x83\x51\x81\x5B\x83\x80";        // C:\ゲーム
const std::string kShown932 = kGames932 + "\\\x95\x5C\x8E\xA6";      // ...\表示
const std::string kGames936 = "D:\\\xD3\xCE\xCF\xB7";                // D:\游戏

TEST(NarrowPath, SplitsAtTheLastSeparatorThatIsACharacterOfItsOwn) {
  const struct {
    unsigned codePage;
    std::string path;
    std::string folder;
    std::string fileName;
  } cases[] = {
      {932, kShown932 + "\\\x95\x5C.exe", kShown932, "\x95\x5C.exe"},
      {932, kGames932 + "\\\x83\x5C", kGames932, "\x83\x5C"},
      {936, kGames936 + "\\\x81\x5C.exe", kGames936, "\x81\x5C.exe"},
      // The same bytes in a single-byte code page: 0x95 is a character of
      // its own, and the backslash after it a separator.
      {1252, "C:\\Games\\\x95\x5C.exe", "C:\\Games\\\x95", ".exe"},
      {932, "C:/Games/gwsvc.exe", "C:/Games", "gwsvc.exe"},
      {932, "gwsvc.exe", "", "gwsvc.exe"},
      // A lead byte with nothing after it stands alone.
      {932, "C:\\Games\\\x95", "C:\\Games", "\x95"},
  };
  for (const auto& c : cases) {
    model::ModelPlatform os;
    os.system.codePage = c.codePage;
    EXPECT_EQ(c.folder, PathFolder(c.path)) << c.codePage << " " << c.path;
    EXPECT_EQ(c.fileName, PathFileName(c.path)) << c.codePage << " " << c.path;
  }
}

TEST(NarrowPath, ComparesLettersWithoutCaseAndDoubleByteCharactersExactly) {
  const struct {
    unsigned codePage;
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {1252, "C:\\Games\\Quillbarrow", "c:\\GAMES\\quillbarrow", true},
      {932, kShown932 + "\\GWSVC.exe", kShown932 + "\\gwsvc.EXE", true},
      {932, "C:\\\x83\x41", "C:\\\x83\x61", false},
      {936, "C:\\\x81\x41", "C:\\\x81\x61", false},
      {932, "C:\\Games", "C:\\Games\\", false},
  };
  for (const auto& c : cases) {
    model::ModelPlatform os;
    os.system.codePage = c.codePage;
    EXPECT_EQ(c.same, SamePathIgnoringCase(c.a, c.b)) << c.codePage << " " << c.a << " " << c.b;
  }
}

// The model's files follow the same rules, so that what a run leaves can be
// looked up by the name it should have.
TEST(NarrowPath, ModelFileNamesKeepTheirDoubleByteCharacters) {
  model::ModelPlatform os;
  os.system.codePage = 932;
  os.files.AddFile(kShown932 + "\\\x95\x5C.exe", "program");
  os.files.AddFile("C:\\\x83\x41\\x", "a");
  os.files.AddFile("C:\\\x83\x61\\x", "b");
  EXPECT_TRUE(os.files.DirExists(kShown932));
  EXPECT_FALSE(os.files.DirExists(kShown932 + "\\\x95"));
  EXPECT_EQ(1u, os.files.FilesIn(kShown932).size());
  EXPECT_EQ("program", os.files.Contents(kShown932 + "\\\x95\x5C.EXE"));
  EXPECT_EQ("a", os.files.Contents("C:\\\x83\x41\\x"));
  EXPECT_EQ("b", os.files.Contents("C:\\\x83\x61\\X"));
}

}  // namespace
}  // namespace gw
