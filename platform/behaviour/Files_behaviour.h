#pragma once
// What the program relies on from the file system, checked the same way
// against the in-memory model and against Windows (under Wine). `root` is an
// existing, empty folder given as a Windows path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/Platform.h"

namespace gw::behaviour {

inline std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

inline bool WriteWholeFile(FileSystemApi& fs, const std::string& path, const std::string& bytes) {
  auto writer = fs.CreateForWrite(path);
  if (!writer) return false;
  const bool written = writer->Write(bytes.data(), bytes.size());
  return writer->Close() && written;
}

inline std::string Contents(FileSystemApi& fs, const std::string& path) {
  std::string contents;
  EXPECT_TRUE(ReadWholeFile(fs, path, contents)) << path;
  return contents;
}

inline void CheckFolders(FileSystemApi& fs, const std::string& root) {
  const std::string dir = root + "\\Sub";
  EXPECT_TRUE(fs.DirExists(root));
  EXPECT_FALSE(fs.DirExists(dir));
  EXPECT_FALSE(fs.MakeDir(dir + "\\Deeper")) << "one level at a time";
  EXPECT_TRUE(fs.MakeDir(dir));
  EXPECT_FALSE(fs.MakeDir(dir)) << "already there";
  EXPECT_TRUE(fs.DirExists(dir));
  EXPECT_TRUE(fs.DirExists(Upper(dir))) << "names ignore case";
  EXPECT_FALSE(fs.FileExists(dir)) << "a folder is no file";

  const std::string file = dir + "\\inside.txt";
  ASSERT_TRUE(WriteWholeFile(fs, file, "x"));
  EXPECT_FALSE(fs.DirExists(file)) << "a file is no folder";
  EXPECT_FALSE(fs.RemoveDir(dir)) << "not empty";
  EXPECT_TRUE(fs.DirExists(dir));
  EXPECT_TRUE(fs.RemoveFile(file));
  EXPECT_FALSE(fs.RemoveFile(file)) << "already gone";
  EXPECT_TRUE(fs.RemoveDir(dir));
  EXPECT_FALSE(fs.DirExists(dir));
  EXPECT_FALSE(fs.RemoveDir(dir)) << "already gone";
}

inline void CheckWriteAndRead(FileSystemApi& fs, const std::string& root) {
  const std::string file = root + "\\data.bin";
  // Binary: no line-end translation, zero bytes kept, longer than one read.
  std::string bytes("line\r\nbare\n\0zero\x80\xff", 18);
  while (bytes.size() < 10000) bytes += bytes;
  EXPECT_FALSE(fs.FileExists(file));
  EXPECT_EQ(nullptr, fs.OpenForRead(file));
  ASSERT_TRUE(WriteWholeFile(fs, file, bytes));
  EXPECT_TRUE(fs.FileExists(file));
  EXPECT_TRUE(fs.FileExists(Upper(file))) << "names ignore case";
  EXPECT_EQ(bytes, Contents(fs, file));

  ASSERT_TRUE(WriteWholeFile(fs, file, "short")) << "writing over a file truncates it";
  EXPECT_EQ("short", Contents(fs, file));

  EXPECT_EQ(nullptr, fs.CreateForWrite(root + "\\Missing\\data.bin")) << "no folder, no file";
  EXPECT_EQ(nullptr, fs.CreateForWrite(root)) << "a folder cannot be written as a file";
  EXPECT_TRUE(fs.RemoveFile(file));
}

inline void CheckAppend(FileSystemApi& fs, const std::string& root) {
  const std::string file = root + "\\log.txt";
  EXPECT_TRUE(fs.AppendToFile(file, "first\r\n")) << "created when missing";
  EXPECT_TRUE(fs.AppendToFile(file, "open line"));
  EXPECT_TRUE(fs.AppendToFile(Upper(file), " continued\n"));
  EXPECT_EQ("first\r\nopen line continued\n", Contents(fs, file)) << "bytes go in as they are";
  EXPECT_FALSE(fs.AppendToFile(root + "\\Missing\\log.txt", "x")) << "folders are not made";
  EXPECT_TRUE(fs.RemoveFile(file));
}

inline void CheckReplaceAndCopy(FileSystemApi& fs, const std::string& root) {
  const std::string a = root + "\\a.dat", b = root + "\\b.dat", c = root + "\\c.dat";
  ASSERT_TRUE(WriteWholeFile(fs, a, "new contents"));
  ASSERT_TRUE(WriteWholeFile(fs, b, "old contents, longer than the new"));

  EXPECT_TRUE(fs.ReplaceFile(a, b));
  EXPECT_FALSE(fs.FileExists(a)) << "the source moves";
  EXPECT_EQ("new contents", Contents(fs, b)) << "replaced as a whole";
  EXPECT_FALSE(fs.ReplaceFile(a, b)) << "no source";
  EXPECT_TRUE(fs.ReplaceFile(b, a)) << "to a name that does not exist yet";
  EXPECT_FALSE(fs.ReplaceFile(a, root + "\\Missing\\a.dat")) << "no target folder";
  EXPECT_TRUE(fs.FileExists(a));

  ASSERT_TRUE(WriteWholeFile(fs, c, "to be overwritten by the copy"));
  EXPECT_TRUE(fs.CopyFile(a, c));
  EXPECT_EQ("new contents", Contents(fs, a)) << "the source stays";
  EXPECT_EQ("new contents", Contents(fs, c));
  EXPECT_TRUE(fs.CopyFile(a, b)) << "to a name that does not exist yet";
  EXPECT_EQ("new contents", Contents(fs, b));
  EXPECT_FALSE(fs.CopyFile(root + "\\none.dat", c)) << "no source";
  EXPECT_FALSE(fs.CopyFile(a, root + "\\Missing\\a.dat")) << "no target folder";

  for (const auto& file : {a, b, c}) EXPECT_TRUE(fs.RemoveFile(file)) << file;
}

inline void CheckFileBehaviour(Platform& os, const std::string& root) {
  {
    SCOPED_TRACE("folders");
    CheckFolders(os.files, root);
  }
  {
    SCOPED_TRACE("write and read");
    CheckWriteAndRead(os.files, root);
  }
  {
    SCOPED_TRACE("append");
    CheckAppend(os.files, root);
  }
  {
    SCOPED_TRACE("replace and copy");
    CheckReplaceAndCopy(os.files, root);
  }
  EXPECT_TRUE(os.files.RemoveDir(root)) << "every test file was removed again";
}

}  // namespace gw::behaviour
