#pragma once
// Whether only administrators can change a folder, and so the program that
// the elevated setup leaves in it. Whoever can write to the folder, or can
// remove, rename or re-permission it or a folder above it, can swap that
// program for their own and have it run as administrator at the next
// un-install.
#include <cstdint>
#include <string>

#include "platform/FileSystemApi.h"

namespace gw {

// Rights that let their holder put something else in a folder's place or
// into it: write (add file), append (add subfolder), delete, delete child,
// WRITE_DAC, WRITE_OWNER, generic write and generic all.
constexpr std::uint32_t kChangingRights = 0x2 | 0x4 | 0x40 | 0x10000 | 0x40000 | 0x80000 | 0x40000000 | 0x10000000;
// Of those, the ones that matter on a folder above: adding a file or a
// subfolder there only makes new names beside the path, it cannot change
// the names on it (every user may add folders to C:\ itself).
constexpr std::uint32_t kAncestorChangingRights = kChangingRights & ~(0x2u | 0x4u);

// The only accounts that may hold changing rights or own a folder.
constexpr const char* kSystemSid = "S-1-5-18";
constexpr const char* kAdministratorsSid = "S-1-5-32-544";
constexpr const char* kTrustedInstallerSid = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
// An entry for it stands for whoever owns the folder.
constexpr const char* kCreatorOwnerSid = "S-1-3-0";

enum class FolderRole {
  Holder,    // the folder the program goes into
  Ancestor,  // a folder above it
};

// Empty when `security` lets only SYSTEM, Administrators and TrustedInstaller
// change the folder at `path` in its role; otherwise why not, for the log
// (such as: Users (S-1-5-32-545) may change "C:\Users\Public"). For the
// holder every allowing entry counts, inherit-only ones too, since a file
// made there inherits them; for a folder above, the entries that apply to
// that folder itself. Deny entries are ignored: they never make a folder
// safe that an allowing entry opens.
std::string WhyOthersCanChange(const std::string& path, const FileSecurity& security, FolderRole role);

// Empty when the folder and every folder above it, up to its drive's root,
// are provably changeable by administrators only, none of them a link or
// junction; otherwise why not. Only a full path on a drive ("C:\...") can be
// proved so.
std::string WhyFolderIsNotSafe(const std::string& folder);

}  // namespace gw
