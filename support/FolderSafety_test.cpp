// Folders as Windows sets them up and as users and game launchers leave
// them: only a folder that nobody but administrators can change, up to its
// drive's root, may hold a program the elevated un-install runs.
#include "support/FolderSafety.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/model/ModelPlatform.h"

namespace gw {
namespace {

// SIDs the cases grant rights to. kPlayer is not in Describe's known list, so messages show it
// bare.
constexpr const char* kUsers = "S-1-5-32-545";
constexpr const char* kEveryone = "S-1-1-0";
constexpr const char* kAuthenticatedUsers = "S-1-5-11";
constexpr const char* kInteractive = "S-1-5-4";
constexpr const char* kPlayer = "S-1-5-21-1111-2222-3333-1001";

// Worked against the header's masks: kModify & kChangingRights is 0x2|0x4|0x10000, and kModify &
// kAncestorChangingRights is 0x10000 (delete). Modify therefore counts on a holder and on a folder
// above alike. kReadExecute shares no bit with kChangingRights.
constexpr std::uint32_t kFull = 0x1F01FF;
constexpr std::uint32_t kModify = 0x1301BF;
constexpr std::uint32_t kReadExecute = 0x1200A9;
// Shares no bit with generic write or generic all, so inherit-only read entries never count.
constexpr std::uint32_t kGenericReadExecute = 0xA0000000;
constexpr std::uint32_t kGenericAll = 0x10000000;
// Part of kAncestorChangingRights, so granting it on a folder above is enough to make a path
// unsafe.
constexpr std::uint32_t kDeleteChild = 0x40;

// Builds an allowing entry; the fields go allows, inheritOnly, trustee, rights, as the deny
// entries below spell out.
AccessEntry Allow(const char* trustee, std::uint32_t rights, bool inheritOnly = false) {
  return {true, inheritOnly, trustee, rights};
}

// Leaves hasAccessList at FileSecurity's default; every case expected safe relies on that default
// meaning a list is present.
FileSecurity Owned(const char* owner, std::vector<AccessEntry> entries) {
  FileSecurity security;
  security.owner = owner;
  security.entries = std::move(entries);
  return security;
}

// Program Files and Common Files as Windows installs them.
FileSecurity ProgramFiles() {
  // CREATOR OWNER's inherit-only generic all resolves to the owner, TrustedInstaller, which is
  // trusted. Users hold only read and execute bits, so these folders pass as folders above.
  return Owned(kTrustedInstallerSid,
               {Allow(kTrustedInstallerSid, kFull), Allow(kTrustedInstallerSid, kGenericAll, true),
                Allow(kSystemSid, kModify), Allow(kSystemSid, kGenericAll, true), Allow(kAdministratorsSid, kModify),
                Allow(kAdministratorsSid, kGenericAll, true), Allow(kUsers, kReadExecute),
                Allow(kUsers, kGenericReadExecute, true), Allow(kCreatorOwnerSid, kGenericAll, true)});
}

// A machine with the folders the cases need (C:\ has the model's default
// root: every signed-in user may add folders to it).
class FolderSafetyTest : public ::testing::Test {
 protected:
  FolderSafetyTest() {
    for (const char* folder : {"C:\\Program Files", "C:\\Program Files\\Common Files"}) {
      os.files.AddDir(folder);
      os.files.SetSecurity(folder, ProgramFiles());
    }
    // Made by an elevated installer: what Common Files passes on.
    os.files.AddDir("C:\\Program Files\\Common Files\\Glintwatch");
    // Checked as the holder, so inherit-only entries count too. CREATOR OWNER resolves to
    // Administrators, and Users have only read and execute, so the folder is safe.
    os.files.SetSecurity("C:\\Program Files\\Common Files\\Glintwatch",
                         Owned(kAdministratorsSid, {Allow(kTrustedInstallerSid, kFull), Allow(kSystemSid, kFull),
                                                    Allow(kAdministratorsSid, kFull), Allow(kUsers, kReadExecute),
                                                    Allow(kCreatorOwnerSid, kGenericAll, true)}));

    os.files.AddDir("C:\\Users\\Public");
    // Users and Everyone can only read and execute here. The Public case fails at Public itself,
    // the first folder checked.
    os.files.SetSecurity("C:\\Users", Owned(kSystemSid, {Allow(kSystemSid, kFull), Allow(kAdministratorsSid, kFull),
                                                          Allow(kUsers, kReadExecute), Allow(kEveryone, kReadExecute)}));
    // INTERACTIVE's Modify includes the add-file bits on the holder, so Describe reports it as
    // "INTERACTIVE (S-1-5-4)".
    os.files.SetSecurity("C:\\Users\\Public",
                         Owned(kSystemSid, {Allow(kInteractive, kModify), Allow(kSystemSid, kFull),
                                            Allow(kAdministratorsSid, kFull)}));

    // Made under C:\ by a standard user: theirs, and "Modify" for every
    // signed-in user from the root.
    os.files.AddDir("C:\\Quillbarrow Tools");
    // The owner check comes first, so the player's ownership is reported and Authenticated Users'
    // Modify is never reached.
    os.files.SetSecurity("C:\\Quillbarrow Tools",
                         Owned(kPlayer, {Allow(kAdministratorsSid, kFull), Allow(kSystemSid, kFull),
                                         Allow(kUsers, kReadExecute), Allow(kAuthenticatedUsers, kModify)}));

    // A game library that its launcher opened to its users.
    const FileSecurity library = Owned(kAdministratorsSid, {Allow(kSystemSid, kFull), Allow(kAdministratorsSid, kFull),
                                                            Allow(kUsers, kFull)});
    // Both folders carry the same list. The holder is checked first, so the message names
    // Quillbarrow, not D:\GameLibrary.
    os.files.AddDir("D:\\GameLibrary\\Quillbarrow");
    os.files.SetSecurity("D:\\GameLibrary", library);
    os.files.SetSecurity("D:\\GameLibrary\\Quillbarrow", library);

    // A folder above that lets a user remove what it holds.
    os.files.AddDir("C:\\Tools\\Glintwatch");
    // As a folder above, only the player's delete child counts (0x40 is in
    // kAncestorChangingRights); the message names C:\Tools, not the folder below it.
    os.files.SetSecurity("C:\\Tools", Owned(kAdministratorsSid, {Allow(kSystemSid, kFull), Allow(kAdministratorsSid, kFull),
                                                                  Allow(kUsers, kReadExecute),
                                                                  Allow(kPlayer, kDeleteChild)}));

    os.files.AddDir("C:\\Program Files\\Glintwatch");
    // Only the owner differs from the installer's own folder security, so the owner check alone
    // makes this folder unsafe.
    FileSecurity playersOwn = model::ModelFiles::InstallerFolderSecurity();
    playersOwn.owner = kPlayer;
    os.files.SetSecurity("C:\\Program Files\\Glintwatch", playersOwn);

    // A junction on the way, itself as safe as its neighbours.
    os.files.AddDir("C:\\Program Files\\Common Files\\Linked\\Glintwatch");
    // Linked has no security set. Inspect is checked before ReadSecurity, so both Linked and a
    // folder under it are reported as a link rather than as unreadable.
    os.files.reparsePoints.insert("C:\\Program Files\\Common Files\\Linked");
  }

  // The model machine every case reads; WhyFolderIsNotSafe reaches its files through Os().
  model::ModelPlatform os;
};

// A case whose path is never added (Missing) fails at the first read, on the folder itself.
TEST_F(FolderSafetyTest, OnlyFoldersNobodyButAdministratorsCanChangeAreSafe) {
  const struct {
    const char* folder;
    const char* why;  // empty: safe
  } cases[] = {
      {"C:\\Program Files\\Common Files\\Glintwatch", ""},
      {"c:/program files/common files/glintwatch/", ""},
      {"C:\\Quillbarrow Tools", "\"C:\\Quillbarrow Tools\" is owned by S-1-5-21-1111-2222-3333-1001"},
      {"C:\\Users\\Public", "INTERACTIVE (S-1-5-4) may change \"C:\\Users\\Public\""},
      {"D:\\GameLibrary\\Quillbarrow", "Users (S-1-5-32-545) may change \"D:\\GameLibrary\\Quillbarrow\""},
      {"C:\\Tools\\Glintwatch", "S-1-5-21-1111-2222-3333-1001 may change \"C:\\Tools\""},
      {"C:\\Program Files\\Glintwatch", "\"C:\\Program Files\\Glintwatch\" is owned by S-1-5-21-1111-2222-3333-1001"},
      {"C:\\Program Files\\Common Files\\Linked\\Glintwatch",
       "\"C:\\Program Files\\Common Files\\Linked\" is a symbolic link or junction"},
      {"C:\\Program Files\\Common Files\\Linked", "\"C:\\Program Files\\Common Files\\Linked\" is a symbolic link or junction"},
      {"C:\\Program Files\\Common Files\\Missing", "the access rights of \"C:\\Program Files\\Common Files\\Missing\" cannot be read"},
  };
  // Lower case, forward slashes and a trailing slash are expected to yield the same empty answer
  // as the plain path.
  for (const auto& c : cases) EXPECT_EQ(c.why, WhyFolderIsNotSafe(c.folder)) << c.folder;
}

TEST_F(FolderSafetyTest, PathsThatCannotBeReasonedAboutAreNotSafe) {
  for (const char* folder : {"", "Glintwatch", "\\Program Files\\Glintwatch", "\\\\server\\share\\Glintwatch",
                             "\\\\?\\C:\\Program Files\\Common Files\\Glintwatch", "C:Glintwatch",
                             "C:\\Program Files\\Common Files\\Glintwatch\\..\\..\\..\\Users\\Public",
                             "C:\\Program Files\\.\\Common Files\\Glintwatch", "C:\\Program Files\\\\Common Files\\Glintwatch",
                             "C:\\Program Files\\Common Files\\Glintwatch:stream"}) {
    // Traced through FolderAndAncestors: "" is shorter than three bytes, and "Glintwatch" and
    // "\Program Files\..." have no drive letter. The share and "\\?\" forms fail the
    // letter-and-colon test, and "C:Glintwatch" lacks the separator. "." and ".." are refused by
    // name, and a doubled separator yields an empty name. ":stream" has a colon past the drive.
    EXPECT_EQ(std::string("\"") + folder + "\" is not a full path on a local drive", WhyFolderIsNotSafe(folder))
        << folder;
  }
}

TEST_F(FolderSafetyTest, AccessRightsThatCannotBeReadOnTheWayAreNotSafe) {
  // The folder itself reads; the one above it (the second read) does not.
  os.core.FailCall("GetNamedSecurityInfoA", 5, 1, 1);
  // The message names Common Files, the second folder in the chain, so the walk stops there
  // without reading Program Files or the root.
  EXPECT_EQ("the access rights of \"C:\\Program Files\\Common Files\" cannot be read",
            WhyFolderIsNotSafe("C:\\Program Files\\Common Files\\Glintwatch"));
}

// One entry for Users (or its owner) beside SYSTEM and Administrators.
TEST(FolderSecurityRules, WhichEntriesLetOthersChangeAFolder) {
  // Each table entry pairs a security descriptor and role with whether WhyOthersCanChange must
  // find nothing.
  const struct {
    const char* what;
    FileSecurity security;
    FolderRole role;
    bool safe;
  } cases[] = {
      {"read and execute", Owned(kAdministratorsSid, {Allow(kUsers, kReadExecute)}), FolderRole::Holder, true},
      {"write attributes and extended attributes", Owned(kAdministratorsSid, {Allow(kUsers, 0x100 | 0x10)}),
       FolderRole::Holder, true},
      {"add file", Owned(kAdministratorsSid, {Allow(kUsers, 0x2)}), FolderRole::Holder, false},
      {"add subfolder", Owned(kAdministratorsSid, {Allow(kUsers, 0x4)}), FolderRole::Holder, false},
      {"delete child", Owned(kAdministratorsSid, {Allow(kUsers, 0x40)}), FolderRole::Holder, false},
      {"delete", Owned(kAdministratorsSid, {Allow(kUsers, 0x10000)}), FolderRole::Holder, false},
      {"WRITE_DAC", Owned(kAdministratorsSid, {Allow(kUsers, 0x40000)}), FolderRole::Holder, false},
      {"WRITE_OWNER", Owned(kAdministratorsSid, {Allow(kUsers, 0x80000)}), FolderRole::Holder, false},
      {"generic write", Owned(kAdministratorsSid, {Allow(kUsers, 0x40000000)}), FolderRole::Holder, false},
      {"generic all", Owned(kAdministratorsSid, {Allow(kUsers, kGenericAll)}), FolderRole::Holder, false},
      // A file made in the folder gets the rights its inheritable entries give.
      {"inherit-only modify on the holder", Owned(kAdministratorsSid, {Allow(kUsers, kModify, true)}),
       FolderRole::Holder, false},
      {"inherit-only modify above", Owned(kAdministratorsSid, {Allow(kUsers, kModify, true)}), FolderRole::Ancestor,
       true},
      {"add file above", Owned(kAdministratorsSid, {Allow(kUsers, 0x2)}), FolderRole::Ancestor, true},
      {"add subfolder above", Owned(kAdministratorsSid, {Allow(kUsers, 0x4)}), FolderRole::Ancestor, true},
      {"delete child above", Owned(kAdministratorsSid, {Allow(kUsers, 0x40)}), FolderRole::Ancestor, false},
      {"delete above", Owned(kAdministratorsSid, {Allow(kUsers, 0x10000)}), FolderRole::Ancestor, false},
      {"WRITE_DAC above", Owned(kAdministratorsSid, {Allow(kUsers, 0x40000)}), FolderRole::Ancestor, false},
      {"generic write above", Owned(kAdministratorsSid, {Allow(kUsers, 0x40000000)}), FolderRole::Ancestor, false},
      {"full control for SYSTEM, Administrators and TrustedInstaller",
       Owned(kSystemSid, {Allow(kSystemSid, kFull), Allow(kAdministratorsSid, kFull), Allow(kTrustedInstallerSid, kFull)}),
       FolderRole::Holder, true},
      {"CREATOR OWNER of an administrators' folder", Owned(kAdministratorsSid, {Allow(kCreatorOwnerSid, kFull)}),
       FolderRole::Holder, true},
      {"CREATOR OWNER of a user's folder", Owned(kPlayer, {Allow(kCreatorOwnerSid, kFull)}), FolderRole::Holder, false},
      {"owner that cannot be read", Owned("", {}), FolderRole::Ancestor, false},
      {"trustee that cannot be read", Owned(kAdministratorsSid, {Allow("", kFull)}), FolderRole::Ancestor, false},
      // A deny entry never makes up for an allowing one.
      {"write allowed and denied",
       Owned(kAdministratorsSid, {{false, false, kUsers, kModify}, Allow(kUsers, kModify)}), FolderRole::Holder, false},
      {"deny only", Owned(kAdministratorsSid, {{false, false, kEveryone, kFull}}), FolderRole::Holder, true},
  };
  // Only whether a reason was found is compared, so the wording of these reasons is not pinned
  // down here.
  for (const auto& c : cases)
    EXPECT_EQ(c.safe, WhyOthersCanChange("C:\\F", c.security, c.role).empty()) << c.what;

  // No access list at all lets everyone do everything.
  FileSecurity noList = Owned(kAdministratorsSid, {});
  // The missing-list check comes before any entry is looked at, so the role makes no difference
  // and even the empty entry list is reported.
  noList.hasAccessList = false;
  EXPECT_EQ("\"C:\\F\" has no access list, so everyone may change it",
            WhyOthersCanChange("C:\\F", noList, FolderRole::Ancestor));
}

}  // namespace
}  // namespace gw
