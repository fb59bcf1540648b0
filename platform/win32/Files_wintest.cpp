// The file facility on Windows: the behaviour shared with the model, and
// what only the real one can show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/behaviour/Files_behaviour.h"
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinTestSupport.h"

namespace gw {
namespace {

using namespace win32;
using namespace wintest;

TEST(Win32Files, BehaveAsTheModel) {
  ScratchFolder folder("files");
  behaviour::CheckFileBehaviour(Win32Platform(), folder.path);
}

TEST(Win32Files, FailuresLeaveTheirErrorCode) {
  ScratchFolder folder("errors");
  FileSystemApi& files = Win32FileSystemApi();
  SystemApi& system = Win32SystemApi();
  EXPECT_EQ(nullptr, files.OpenForRead(folder.path + "\\none.txt"));
  EXPECT_EQ(kErrorFileNotFound, system.LastError());
  EXPECT_FALSE(files.AppendToFile(folder.path + "\\Missing\\log.txt", "x"));
  EXPECT_EQ(3u, system.LastError()) << "ERROR_PATH_NOT_FOUND";
  EXPECT_FALSE(files.RemoveFile(folder.path + "\\none.txt"));
  EXPECT_EQ(kErrorFileNotFound, system.LastError());
}

// Owner and access list as stored. Under Wine they are made up (the same
// for every folder: the user's own SID as owner); what holds everywhere is
// that they read as SIDs, and that a missing name cannot be read.
TEST(Win32Files, ReadsOwnerAndAccessList) {
  ScratchFolder folder("security");
  FileSystemApi& files = Win32FileSystemApi();
  for (const std::string& path : {folder.path, Win32SystemApi().SystemDirectory(), std::string("C:\\")}) {
    FileSecurity security;
    ASSERT_TRUE(files.ReadSecurity(path, security)) << path;
    EXPECT_EQ(0u, security.owner.rfind("S-1-", 0)) << path << ": " << security.owner;
    EXPECT_TRUE(security.hasAccessList) << path;
    ASSERT_FALSE(security.entries.empty()) << path;
    for (const AccessEntry& entry : security.entries) {
      EXPECT_EQ(0u, entry.trustee.rfind("S-1-", 0)) << path << ": " << entry.trustee;
      EXPECT_NE(0u, entry.rights) << path << ": " << entry.trustee;
    }
  }
  FileSecurity security;
  EXPECT_FALSE(files.ReadSecurity(folder.path + "\\none", security));
  EXPECT_EQ(kErrorFileNotFound, Win32SystemApi().LastError());
}

TEST(Win32Files, AppendsWhileSomeoneReads) {
  ScratchFolder folder("shared");
  FileSystemApi& files = Win32FileSystemApi();
  const std::string log = folder.path + "\\gwsvc.log";
  ASSERT_TRUE(files.AppendToFile(log, "one\r\n"));
  auto reader = files.OpenForRead(log);
  ASSERT_NE(nullptr, reader);
  EXPECT_TRUE(files.AppendToFile(log, "two\r\n")) << "a reader does not lock the log";
  auto second = files.OpenForRead(log);
  ASSERT_NE(nullptr, second) << "nor another reader";
  char buffer[64];
  EXPECT_EQ(10u, second->Read(buffer, sizeof buffer));
  EXPECT_EQ(std::string("one\r\ntwo\r\n"), std::string(buffer, 10));
  EXPECT_EQ(0u, second->Read(buffer, sizeof buffer)) << "0 at the end";
}

// An elevated append through a second name would write into whatever file
// that name shares its bytes with.
TEST(Win32Files, AppendRefusesAFileWithASecondHardLink) {
  ScratchFolder folder("hardlink");
  FileSystemApi& files = Win32FileSystemApi();
  const std::string victim = folder.path + "\\system.ini", log = folder.path + "\\gwsvc.log";
  ASSERT_TRUE(files.AppendToFile(victim, "[boot]\r\n"));
  ASSERT_TRUE(::CreateHardLinkA(log.c_str(), victim.c_str(), nullptr));
  EXPECT_FALSE(files.AppendToFile(log, "Starting Glintwatch Service Installer\r\n"));
  EXPECT_FALSE(files.AppendToFile(victim, "x")) << "nor through the first name while the second exists";
  std::string contents;
  ASSERT_TRUE(ReadWholeFile(files, victim, contents));
  EXPECT_EQ("[boot]\r\n", contents);
}

// Windows keeps delayed deletions as pairs of names in PendingFileRenameOperations.
TEST(Win32Files, DeleteAtRebootIsRecorded) {
  ScratchFolder folder("reboot");
  FileSystemApi& files = Win32FileSystemApi();
  const std::string path = folder.path + "\\GwDeleteLater.exe";
  ASSERT_TRUE(files.AppendToFile(path, "MZ"));
  ASSERT_TRUE(files.DeleteAtReboot(path));
  EXPECT_TRUE(files.FileExists(path)) << "still there until the restart";

  UniqueRegKey key;
  ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                           0, KEY_QUERY_VALUE, key.put()));
  DWORD type = 0, size = 0;
  ASSERT_EQ(ERROR_SUCCESS, ::RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, &type, nullptr, &size));
  std::vector<char> data(size + 2);
  ASSERT_EQ(ERROR_SUCCESS, ::RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, &type,
                                              reinterpret_cast<BYTE*>(data.data()), &size));
  EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), type);
  std::vector<std::string> names;
  // Pairs of zero-terminated names, an empty second name for a deletion.
  for (const char* p = data.data(); p < data.data() + size; p += names.back().size() + 1) names.emplace_back(p);
  bool found = false;
  for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
    if (names[i].find("GwDeleteLater.exe") != std::string::npos) {
      found = true;
      EXPECT_EQ("", names[i + 1]) << "no new name: a deletion";
    }
  }
  EXPECT_TRUE(found) << ::testing::PrintToString(names);
  EXPECT_TRUE(files.RemoveFile(path));
}

}  // namespace
}  // namespace gw
