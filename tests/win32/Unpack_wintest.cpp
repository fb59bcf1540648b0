// Unpacking a payload file on Windows: hard links are facts of the name that
// the file facility reports as the real file system does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "platform/behaviour/Files_behaviour.h"
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinTestSupport.h"
#include "support/Payload.h"

namespace gw {
namespace {

using namespace win32;
using namespace wintest;
using behaviour::Contents;

// Hard links are facts of the name (Wine passes the Unix link count on): a
// hard-linked target is refused, and a link planted under the former fixed
// temporary name is never written through.
TEST(Win32Files, HardLinksAreSeenAndNeverWrittenThrough) {
  ScratchFolder folder("links");
  const PlatformScope platform(Win32Platform());
  FileSystemApi& files = Win32FileSystemApi();
  const std::string victim = folder.path + "\\victim.ini";
  const std::string target = folder.path + "\\gwag.dll";
  ASSERT_TRUE(files.AppendToFile(victim, "[victim]\r\n"));
  EXPECT_EQ(1u, files.Inspect(victim).links);

  ASSERT_TRUE(::CreateHardLinkA((target + ".gwtmp").c_str(), victim.c_str(), nullptr));
  EXPECT_EQ(2u, files.Inspect(victim).links);
  EXPECT_EQ(2u, files.Inspect(target + ".gwtmp").links);
  EXPECT_FALSE(files.Inspect(target + ".gwtmp").reparsePoint);
  EXPECT_EQ(kUnpackOk, UnpackPack(PackClientAg, PackClientAg_Data, target.c_str()));
  EXPECT_EQ(PackClientAg.size, Contents(files, target).size());
  EXPECT_EQ("[victim]\r\n", Contents(files, victim));

  ASSERT_TRUE(files.RemoveFile(target));
  ASSERT_TRUE(::CreateHardLinkA(target.c_str(), victim.c_str(), nullptr));
  EXPECT_EQ(kUnpackFailed, UnpackPack(PackClientAg, PackClientAg_Data, target.c_str()));
  EXPECT_EQ("[victim]\r\n", Contents(files, victim));
  EXPECT_EQ(3u, files.Inspect(victim).links);
}

// A target held open without delete sharing (as by a program that runs from
// it) cannot be replaced. With the pack's own bytes in it there is nothing to
// replace; with other bytes the unpack fails, says why, and leaves it alone.
TEST(Win32Files, TargetInUseCountsAsUnpackedOnlyWithThePacksBytes) {
  ScratchFolder folder("inuse");
  const PlatformScope platform(Win32Platform());
  FileSystemApi& files = Win32FileSystemApi();
  const std::string target = folder.path + "\\gwag.dll";
  ASSERT_EQ(kUnpackOk, UnpackPack(PackClientAg, PackClientAg_Data, target.c_str()));
  const std::string bytes = Contents(files, target);
  {
    const UniqueFile held(::CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    EXPECT_EQ(kUnpackOk, UnpackPack(PackClientAg, PackClientAg_Data, target.c_str()));
    EXPECT_EQ(bytes, Contents(files, target));
    EXPECT_EQ(kUnpackFailed, UnpackPack(PackClientCl, PackClientCl_Data, target.c_str()));
    const std::uint32_t error = Os().system.LastError();
    EXPECT_TRUE(error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) << error;
    EXPECT_EQ(bytes, Contents(files, target));
  }
  EXPECT_EQ(kUnpackOk, UnpackPack(PackClientCl, PackClientCl_Data, target.c_str()));
  EXPECT_EQ(PackClientCl.size, Contents(files, target).size());
}

}  // namespace
}  // namespace gw
