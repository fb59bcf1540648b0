// Replacing a file from an elevated process in a folder other users can
// write: planted names and links never receive the bytes.
#include "support/WholeFileReplace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/model/ModelPlatform.h"
#include "support/Payload.h"
#include "tests/support/TempFiles.h"

namespace gw {
namespace {

using testing::TempLeft;

const std::string kFolder = "C:\\Games\\Quillbarrow\\gw";
const std::string kTarget = kFolder + "\\gwag.dll";
const std::string kSystemIni = "C:\\windows\\system.ini";
const std::string kSystemText = "[drivers]\r\nwave=mmdrv.dll\r\n";

bool WriteNew(const std::string& target) {
  return ReplaceWholeFile(target, [](FileWriter& out) { return out.Write("new", 3); });
}

// The temporary names the model's random source will give next.
std::vector<std::string> NextTemporaryNames(model::ModelPlatform& os, int count) {
  const std::uint64_t state = os.system.randomState;
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    std::string name;
    EXPECT_TRUE(TemporaryName(name));
    names.push_back(kFolder + "\\" + name);
  }
  os.system.randomState = state;
  return names;
}

TEST(WholeFileReplace, TemporaryNamesAreShortAndDiffer) {
  model::ModelPlatform os;
  std::string first, second;
  ASSERT_TRUE(TemporaryName(first));
  ASSERT_TRUE(TemporaryName(second));
  EXPECT_EQ(15u, first.size());
  EXPECT_EQ(0u, first.rfind("~gw", 0));
  EXPECT_EQ(".tmp", first.substr(11));
  EXPECT_NE(first, second);
}

TEST(WholeFileReplace, PlantedNamesAndLinksNeverReceiveTheBytes) {
  struct Case {
    const char* what;
    std::function<void(model::ModelPlatform&)> plant;
    bool replaced;
    const char* targetAfter;  // nullptr: no target file
  } cases[] = {
      {"hard link under the former fixed temporary name",
       [](model::ModelPlatform& os) { os.files.AddHardLink(kTarget + ".gwtmp", kSystemIni); }, true, "new"},
      {"hard links under the next three temporary names",
       [](model::ModelPlatform& os) {
         for (const auto& name : NextTemporaryNames(os, 3)) os.files.AddHardLink(name, kSystemIni);
       },
       true, "new"},
      {"dangling links under every name it will try",
       [](model::ModelPlatform& os) {
         for (const auto& name : NextTemporaryNames(os, kTemporaryNameTries)) os.files.reparsePoints.insert(name);
       },
       false, nullptr},
      {"target is a hard link to a system file",
       [](model::ModelPlatform& os) { os.files.AddHardLink(kTarget, kSystemIni); }, false, nullptr},
      {"target is a symbolic link",
       [](model::ModelPlatform& os) {
         os.files.AddFile(kTarget, "old");
         os.files.reparsePoints.insert(kTarget);
       },
       false, "old"},
      {"target is a folder", [](model::ModelPlatform& os) { os.files.AddDir(kTarget); }, false, nullptr},
      {"no random source", [](model::ModelPlatform& os) { os.core.FailCall("RtlGenRandom", 87); }, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model::ModelPlatform os;
    os.files.AddDir(kFolder);
    os.files.AddFile(kSystemIni, kSystemText);
    c.plant(os);
    const auto others = [&os] {
      auto names = os.files.FilesIn(kFolder);
      names.erase(std::remove(names.begin(), names.end(), os.files.Normalise(kTarget)), names.end());
      return names;
    };
    const std::vector<std::string> before = others();
    EXPECT_EQ(c.replaced, WriteNew(kTarget));
    EXPECT_EQ(kSystemText, os.files.Contents(kSystemIni));
    if (c.targetAfter != nullptr) {
      EXPECT_EQ(c.targetAfter, os.files.Contents(kTarget));
    } else if (!os.files.DirExists(kTarget)) {
      EXPECT_TRUE(!os.files.HasFile(kTarget) || os.files.Contents(kTarget) == kSystemText);
    }
    EXPECT_EQ(before, others()) << "no temporary file left, no planted name touched";
  }
}

// A file in use cannot be replaced; the caller can still name the reason
// after the temporary file was cleaned up (here, even by a failing call).
TEST(WholeFileReplace, FailureKeepsTheErrorOfTheFailingCall) {
  model::ModelPlatform os;
  os.files.AddDir(kFolder);
  os.files.AddFile(kTarget, "old");
  os.core.FailCall("MoveFileExA", 32);  // ERROR_SHARING_VIOLATION
  os.core.FailCall("DeleteFileA", 5);
  EXPECT_FALSE(WriteNew(kTarget));
  EXPECT_EQ(32u, os.system.LastError());
  EXPECT_EQ("old", os.files.Contents(kTarget));
}

// The temporary name must not make a target of up to MAX_PATH - 1
// characters unwritable: it is created and moved through long paths.
TEST(WholeFileReplace, TargetOfTwoHundredFiftyNineCharacters) {
  model::ModelPlatform os;
  const std::string folder = "C:\\" + std::string(247 - 3, 'f');
  const std::string target = folder + "\\gwcl.dll.xx";
  ASSERT_EQ(259u, target.size());
  os.files.AddDir(folder);
  EXPECT_TRUE(WriteNew(target));
  EXPECT_EQ("new", os.files.Contents(target));
  EXPECT_FALSE(TempLeft(os.files, target));
  // What a name of the target's own length plus a suffix meets: MAX_PATH.
  EXPECT_EQ(nullptr, os.files.CreateForWrite(target + ".gwtmp"));
  EXPECT_EQ(206u, os.system.LastError());
}

}  // namespace
}  // namespace gw
