/*
 * Behaviour checks of the file-system interface, written once and run against any Platform. Each
 * check works below `root`, creates its own files and folders, and removes them again before it
 * returns. CheckFileBehaviour runs the checks in sequence and finally removes `root` itself, so
 * that last step only succeeds when every check has cleaned up. Failures are mostly non-fatal
 * EXPECTs, so one run reports every difference.
 */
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
  // The byte goes through unsigned char, so bytes above 0x7F are never passed to toupper as
  // negative values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

inline bool WriteWholeFile(FileSystemApi& fs, const std::string& path, const std::string& bytes) {
  auto writer = fs.CreateForWrite(path);
  if (!writer) return false;
  const bool written = writer->Write(bytes.data(), bytes.size());
  // Close is evaluated first, so the file is closed even when Write failed; the result is true
  // only when both succeeded.
  return writer->Close() && written;
}

inline std::string Contents(FileSystemApi& fs, const std::string& path) {
  std::string contents;
  // A failed read is recorded against the path but does not stop the check, so later steps still
  // run.
  EXPECT_TRUE(ReadWholeFile(fs, path, contents)) << path;
  return contents;
}

// Folders are made one level at a time; removal refuses a folder that still holds a file; a second
// removal of the same name fails.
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

  // The short write must leave no tail of the 18432-byte contents behind.
  ASSERT_TRUE(WriteWholeFile(fs, file, "short")) << "writing over a file truncates it";
  EXPECT_EQ("short", Contents(fs, file));

  EXPECT_EQ(nullptr, fs.CreateForWrite(root + "\\Missing\\data.bin")) << "no folder, no file";
  EXPECT_EQ(nullptr, fs.CreateForWrite(root)) << "a folder cannot be written as a file";
  EXPECT_TRUE(fs.RemoveFile(file));
}

inline void CheckAppend(FileSystemApi& fs, const std::string& root) {
  const std::string file = root + "\\log.txt";
  // Appending creates a missing file, and a later append reaches the same file through another
  // case of its name.
  EXPECT_TRUE(fs.AppendToFile(file, "first\r\n")) << "created when missing";
  EXPECT_TRUE(fs.AppendToFile(file, "open line"));
  EXPECT_TRUE(fs.AppendToFile(Upper(file), " continued\n"));
  EXPECT_EQ("first\r\nopen line continued\n", Contents(fs, file)) << "bytes go in as they are";
  EXPECT_FALSE(fs.AppendToFile(root + "\\Missing\\log.txt", "x")) << "folders are not made";
  EXPECT_TRUE(fs.RemoveFile(file));
}

// RenameOver replaces an existing target as a whole, and CopyFileTo overwrites one; both also work
// when the target does not exist, and both fail for a missing source or target folder.
inline void CheckReplaceAndCopy(FileSystemApi& fs, const std::string& root) {
  const std::string a = root + "\\a.dat", b = root + "\\b.dat", c = root + "\\c.dat";
  ASSERT_TRUE(WriteWholeFile(fs, a, "new contents"));
  ASSERT_TRUE(WriteWholeFile(fs, b, "old contents, longer than the new"));

  EXPECT_TRUE(fs.RenameOver(a, b));
  EXPECT_FALSE(fs.FileExists(a)) << "the source moves";
  EXPECT_EQ("new contents", Contents(fs, b)) << "replaced as a whole";
  EXPECT_FALSE(fs.RenameOver(a, b)) << "no source";
  EXPECT_TRUE(fs.RenameOver(b, a)) << "to a name that does not exist yet";
  EXPECT_FALSE(fs.RenameOver(a, root + "\\Missing\\a.dat")) << "no target folder";
  EXPECT_TRUE(fs.FileExists(a));

  ASSERT_TRUE(WriteWholeFile(fs, c, "to be overwritten by the copy"));
  EXPECT_TRUE(fs.CopyFileTo(a, c));
  EXPECT_EQ("new contents", Contents(fs, a)) << "the source stays";
  EXPECT_EQ("new contents", Contents(fs, c));
  EXPECT_TRUE(fs.CopyFileTo(a, b)) << "to a name that does not exist yet";
  EXPECT_EQ("new contents", Contents(fs, b));
  EXPECT_FALSE(fs.CopyFileTo(root + "\\none.dat", c)) << "no source";
  EXPECT_FALSE(fs.CopyFileTo(a, root + "\\Missing\\a.dat")) << "no target folder";

  for (const auto& file : {a, b, c}) EXPECT_TRUE(fs.RemoveFile(file)) << file;
}

inline void CheckCreateNewAndInspect(Platform& os, const std::string& root) {
  FileSystemApi& fs = os.files;
  const std::string file = root + "\\new.dat";
  EXPECT_FALSE(fs.Inspect(file).exists);
  auto created = fs.CreateNew(file);
  ASSERT_NE(nullptr, created);
  EXPECT_TRUE(created->Write("new", 3));
  EXPECT_TRUE(created->Close());
  // The writer is destroyed before the file is read back and before the name is tried again.
  created.reset();
  EXPECT_EQ("new", Contents(fs, file));
  EXPECT_EQ(nullptr, fs.CreateNew(file)) << "the name is taken";
  // A refused CreateNew must leave the last error at kErrorFileExists.
  EXPECT_EQ(kErrorFileExists, os.system.LastError());
  EXPECT_EQ("new", Contents(fs, file)) << "and the file is untouched";
  EXPECT_EQ(nullptr, fs.CreateNew(root + "\\Missing\\new.dat"));

  const PathFacts facts = fs.Inspect(file);
  EXPECT_TRUE(facts.exists);
  EXPECT_FALSE(facts.directory);
  EXPECT_FALSE(facts.reparsePoint);
  EXPECT_EQ(1u, facts.links);
  const PathFacts folder = fs.Inspect(root);
  EXPECT_TRUE(folder.exists);
  EXPECT_TRUE(folder.directory);
  EXPECT_FALSE(folder.reparsePoint);
  EXPECT_TRUE(fs.RemoveFile(file));

  // A held folder cannot be removed (nor so replaced by a link).
  const std::string sub = root + "\\Held";
  ASSERT_TRUE(fs.MakeDir(sub));
  {
    PathFacts facts;
    // The hold lasts until the closing brace. While it lasts, RemoveDir must fail, and HoldFolder
    // of a missing path must return null with facts saying it does not exist.
    auto hold = fs.HoldFolder(sub, facts);
    ASSERT_NE(nullptr, hold);
    EXPECT_TRUE(facts.exists && facts.directory && !facts.reparsePoint);
    EXPECT_FALSE(fs.RemoveDir(sub)) << "held";
    EXPECT_TRUE(fs.DirExists(sub));
    PathFacts none;
    EXPECT_EQ(nullptr, fs.HoldFolder(sub + "\\Missing", none));
    EXPECT_FALSE(none.exists);
  }
  EXPECT_TRUE(fs.RemoveDir(sub)) << "released";
}

// CreateFileA stops at MAX_PATH; the temporary file of a target of 259
// characters has a longer path, and is made, moved and removed all the same.
inline void CheckLongPaths(Platform& os, const std::string& root) {
  FileSystemApi& fs = os.files;
  // `root` must be shorter than 246 characters for the count to be positive. With "C:\Scratch" (10
  // characters) it is 236, so 10 + 1 + 236 = 247. The target gets 11 't's, for 259 characters, and
  // the temporary name of 15 characters makes 263.
  const std::string folder = root + "\\" + std::string(247 - root.size() - 1, 'L');
  ASSERT_EQ(247u, folder.size());
  ASSERT_TRUE(fs.MakeDir(folder));
  const std::string target = folder + "\\" + std::string(259 - folder.size() - 1, 't');
  const std::string temp = folder + "\\~gw0123abcd.tmp";
  ASSERT_EQ(263u, temp.size());

  // A plain create of the 263-character path fails with the range error, while CreateNew, Inspect
  // and RenameOver below must handle the same path.
  EXPECT_EQ(nullptr, fs.CreateForWrite(temp));
  EXPECT_EQ(kErrorFilenameExcedRange, os.system.LastError());
  // The second round renames onto a target that already exists, so replacement is also checked at
  // this length.
  for (const char* contents : {"first", "second"}) {
    auto created = fs.CreateNew(temp);
    ASSERT_NE(nullptr, created) << contents;
    EXPECT_TRUE(created->Write(contents, std::string(contents).size()));
    EXPECT_TRUE(created->Close());
    created.reset();
    EXPECT_TRUE(fs.Inspect(temp).exists);
    EXPECT_TRUE(fs.RenameOver(temp, target)) << contents;
    EXPECT_FALSE(fs.Inspect(temp).exists);
    EXPECT_TRUE(fs.FileExists(target));
    EXPECT_EQ(contents, Contents(fs, target));
  }
  // A temporary file that was never renamed must still be removable by name.
  auto left = fs.CreateNew(temp);
  ASSERT_NE(nullptr, left);
  EXPECT_TRUE(left->Close());
  left.reset();
  EXPECT_TRUE(fs.RemoveFile(temp));
  EXPECT_TRUE(fs.RemoveFile(target));
  EXPECT_TRUE(fs.RemoveDir(folder));
}

// Each part is labelled with SCOPED_TRACE, so any failure names the part it came from.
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
  {
    SCOPED_TRACE("create new and inspect");
    CheckCreateNewAndInspect(os, root);
  }
  {
    SCOPED_TRACE("long paths");
    CheckLongPaths(os, root);
  }
  EXPECT_TRUE(os.files.RemoveDir(root)) << "every test file was removed again";
}

}  // namespace gw::behaviour
