#pragma once
// Files and folders. Paths are narrow (ANSI) Windows paths.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gw {

class FileWriter {
 public:
  virtual ~FileWriter() = default;
  virtual bool Write(const void* data, std::size_t size) = 0;
  // Flushes and closes; false when anything written did not reach the file.
  virtual bool Close() = 0;
};

class FileReader {
 public:
  virtual ~FileReader() = default;
  // Bytes read, 0 at the end or on an error.
  virtual std::size_t Read(void* buffer, std::size_t size) = 0;
};

// What a name in a folder is, seen without following a link there.
struct PathFacts {
  bool exists = false;
  bool directory = false;
  bool reparsePoint = false;  // a symbolic link, junction or other reparse point
  std::uint32_t links = 0;    // hard links of a file (1 for an ordinary file)
};

// One entry of an access list as stored (generic rights not mapped).
struct AccessEntry {
  bool allows = false;       // false: a deny entry, which only ever takes rights away
  bool inheritOnly = false;  // given to what is made inside, not to the object itself
  std::string trustee;       // the SID in string form ("S-1-5-32-545"); empty when unreadable
  std::uint32_t rights = 0;
};

// The owner and the access list of a file or folder.
struct FileSecurity {
  std::string owner;         // the SID in string form; empty when unreadable
  bool hasAccessList = true; // false: no DACL at all, which lets everyone do everything
  std::vector<AccessEntry> entries;
};

// A folder held open: while it lasts, nobody can remove or rename the folder
// (and so swap it for a link).
class FolderHold {
 public:
  virtual ~FolderHold() = default;
};

class FileSystemApi {
 public:
  virtual ~FileSystemApi() = default;

  virtual bool FileExists(const std::string& path) = 0;
  virtual bool DirExists(const std::string& path) = 0;
  // Creates one level of folder.
  virtual bool MakeDir(const std::string& path) = 0;
  virtual bool RemoveDir(const std::string& path) = 0;
  // Takes paths longer than MAX_PATH.
  virtual bool RemoveFile(const std::string& path) = 0;
  // Creates or truncates a file for binary writing; null when it cannot.
  virtual std::unique_ptr<FileWriter> CreateForWrite(const std::string& path) = 0;
  virtual std::unique_ptr<FileReader> OpenForRead(const std::string& path) = 0;
  // Creates a file that does not exist yet (CREATE_NEW): fails when anything,
  // a link included, already has the name, and never follows a link. Takes
  // paths longer than MAX_PATH.
  virtual std::unique_ptr<FileWriter> CreateNew(const std::string& path) = 0;
  // Takes paths longer than MAX_PATH.
  virtual PathFacts Inspect(const std::string& path) = 0;
  // Opens the folder itself (not what a link there points at) and holds it;
  // `facts` describe it as held. Null when it cannot be opened.
  virtual std::unique_ptr<FolderHold> HoldFolder(const std::string& path, PathFacts& facts) = 0;
  // Opens for appending (created when missing), writes the bytes as they are,
  // flushes and closes. Never through a link: a name that is a reparse point
  // or a file with more than one hard link, as seen on the handle opened, is
  // closed again unwritten (false).
  virtual bool AppendToFile(const std::string& path, const std::string& bytes) = 0;
  // Puts `from` in the place of `to`, replacing it as a whole: a rename in
  // one folder, which replaces the name `to` and never writes into whatever
  // file it pointed at. Takes paths longer than MAX_PATH.
  virtual bool RenameOver(const std::string& from, const std::string& to) = 0;
  virtual bool CopyFileTo(const std::string& from, const std::string& to) = 0;
  // MoveFileExA(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT).
  virtual bool DeleteAtReboot(const std::string& path) = 0;
  // The owner and DACL of the name itself (GetNamedSecurityInfo); false
  // when they cannot be read.
  virtual bool ReadSecurity(const std::string& path, FileSecurity& security) = 0;
};

// Reads a whole file; false when it cannot be opened.
bool ReadWholeFile(FileSystemApi& fs, const std::string& path, std::string& contents);

}  // namespace gw
