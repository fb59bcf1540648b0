/*
 * Drives the WindowsFirewall functions against the model platform that ModelTest provides. Each
 * test checks the HRESULT, the answer written back, the order in which the model records released
 * objects and strings in `released`, and the message boxes raised. The fixture's destructor
 * requires that nothing made during a test is left alive. A table of failure cases injects one
 * failing model call at a time, runs each case with and without no-display on a fresh model, and
 * requires that the armed failure was actually reached.
 */
#include "support/Firewall.h"

#include <string>
#include <vector>

#include "tests/support/ModelTest.h"

namespace gw::testing {
namespace {

using Strings = std::vector<std::string>;

const wchar_t kServiceA[] = L"C:\\windows\\system32\\GlntWchA.exe";
const wchar_t kServiceB[] = L"C:\\windows\\system32\\GlntWchB.exe";
// Named HRESULTs that the failure cases inject and expect back; the messages print them in
// lower-case hex, such as 0x80070005.
constexpr HResult kAccessDenied = static_cast<HResult>(0x80070005);
constexpr HResult kRpcUnavailable = static_cast<HResult>(0x800706BA);

class FirewallTest : public ModelTest {
 protected:
  // Runs after the test body's locals, including any profile handle, are destroyed, so every
  // object and string the functions made by then must have been released.
  ~FirewallTest() override {
    EXPECT_EQ(0, os.firewall.liveObjects);
    EXPECT_EQ(0, os.firewall.liveStrings);
  }

  // Clears `released` after getting the profile, so a test's expected release list starts with its
  // own calls rather than with the "policy" and "manager" releases of this step.
  ComHandle Profile() {
    ComHandle profile;
    EXPECT_EQ(kSOk, WindowsFirewallGetProfile(profile));
    EXPECT_TRUE(profile);
    os.firewall.released.clear();
    return profile;
  }
  // Appends a model entry whose display name is "old", so a test can tell an entry that was
  // already there from one AddApp made.
  void Listed(const wchar_t* path, bool enabled) { os.firewall.applications.push_back({path, L"old", enabled}); }
};

// Only the profile stays alive: the policy and manager passed through on the way are released in
// that order.
TEST_F(FirewallTest, ProfileKeepsOnlyTheProfile) {
  ComHandle profile;
  EXPECT_EQ(kSOk, WindowsFirewallGetProfile(profile));
  EXPECT_TRUE(profile);
  EXPECT_EQ((Strings{"policy", "manager"}), os.firewall.released);
  EXPECT_EQ(1, os.firewall.liveObjects);
  EXPECT_TRUE(os.ui.boxes.empty());
}

// Passing a handle that already holds a profile releases that profile first ("profile" leads the
// list), and the handle ends up empty when the later get_CurrentProfile fails.
TEST_F(FirewallTest, ProfileStartsEmptyAndStaysEmptyOnFailure) {
  ComHandle profile = Profile();
  os.core.FailCall("get_CurrentProfile", static_cast<std::uint32_t>(kEFail));
  EXPECT_EQ(kEFail, WindowsFirewallGetProfile(profile));
  EXPECT_FALSE(profile);
  EXPECT_EQ((Strings{"profile", "policy", "manager"}), os.firewall.released);
  EXPECT_TRUE(os.ui.boxes.empty());
}

TEST_F(FirewallTest, FirewallOnFollowsTheProfile) {
  ComHandle profile = Profile();
  bool on = false;
  EXPECT_EQ(kSOk, WindowsFirewallIsOn(profile, on));
  EXPECT_TRUE(on);
  // `on` is preset to the opposite of the expected answer before each call, so a call that left it
  // untouched would fail the check.
  os.firewall.firewallEnabled = false;
  on = true;
  EXPECT_EQ(kSOk, WindowsFirewallIsOn(profile, on));
  EXPECT_FALSE(on);
}

TEST_F(FirewallTest, AppIsEnabledAnswers) {
  ComHandle profile = Profile();
  Listed(kServiceA, true);
  Listed(kServiceB, false);
  struct Case {
    const wchar_t* path;
    bool enabled;
    Strings released;
  } cases[] = {
      {kServiceA, true, {"SysFreeString:C:\\windows\\system32\\GlntWchA.exe", "entry", "applications"}},
      {kServiceB, false, {"SysFreeString:C:\\windows\\system32\\GlntWchB.exe", "entry", "applications"}},
      // Not listed: an answer, not a failure.
      {L"C:\\other.exe", false, {"SysFreeString:C:\\other.exe", "applications"}},
  };
  // Entries found release "entry" between the path string and the collection; an unlisted path
  // releases no entry and still succeeds with false.
  for (const auto& c : cases) {
    os.firewall.released.clear();
    // Starts as the opposite of the expected answer, so the check fails if the function does not
    // write it.
    bool enabled = !c.enabled;
    EXPECT_EQ(kSOk, WindowsFirewallAppIsEnabled(profile, c.path, enabled));
    EXPECT_EQ(c.enabled, enabled);
    EXPECT_EQ(c.released, os.firewall.released);
  }
  EXPECT_TRUE(os.ui.boxes.empty());
}

TEST_F(FirewallTest, AddAppAddsANewEnabledEntry) {
  ComHandle profile = Profile();
  EXPECT_EQ(kSOk, WindowsFirewallAddApp(profile, kServiceA, L"GlntWchA"));
  ASSERT_EQ(1u, os.firewall.applications.size());
  EXPECT_EQ(kServiceA, os.firewall.applications[0].imagePath);
  EXPECT_EQ(L"GlntWchA", os.firewall.applications[0].name);
  EXPECT_TRUE(os.firewall.applications[0].enabled);
  // AddApp first asks whether the path is enabled, which releases the path string and the
  // collection. Because the path is not listed, it then creates a new application and releases its
  // name and path strings, the new application and the collection again.
  EXPECT_EQ((Strings{// the question asked first
                     "SysFreeString:C:\\windows\\system32\\GlntWchA.exe", "applications",
                     // then the addition
                     "SysFreeString:GlntWchA", "SysFreeString:C:\\windows\\system32\\GlntWchA.exe",
                     "new application", "applications"}),
            os.firewall.released);
  // Asking again afterwards finds the new entry and reports it as enabled.
  bool enabled = false;
  EXPECT_EQ(kSOk, WindowsFirewallAppIsEnabled(profile, kServiceA, enabled));
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(os.ui.boxes.empty());
}

// An enabled entry already present means nothing is created, so CoCreateInstance for an
// application is never called and the old display name stays.
TEST_F(FirewallTest, AddAppLeavesAnEnabledEntryAlone) {
  ComHandle profile = Profile();
  Listed(kServiceA, true);
  EXPECT_EQ(kSOk, WindowsFirewallAddApp(profile, kServiceA, L"GlntWchA"));
  EXPECT_EQ(1u, os.firewall.applications.size());
  EXPECT_EQ(L"old", os.firewall.applications[0].name);
  EXPECT_EQ(0, os.core.CountCalls("CoCreateInstance:NetFwAuthorizedApplication"));
}

// A disabled entry is not re-enabled: a second, enabled entry for the same path is added after it.
TEST_F(FirewallTest, AddAppAddsBesideADisabledEntry) {
  ComHandle profile = Profile();
  Listed(kServiceA, false);
  EXPECT_EQ(kSOk, WindowsFirewallAddApp(profile, kServiceA, L"GlntWchA"));
  ASSERT_EQ(2u, os.firewall.applications.size());
  EXPECT_FALSE(os.firewall.applications[0].enabled);
  EXPECT_EQ(kServiceA, os.firewall.applications[1].imagePath);
  EXPECT_TRUE(os.firewall.applications[1].enabled);
}

// A single successful Remove takes out both entries for kServiceA. The second call finds no
// listing, so `Remove` is counted only once across both calls.
TEST_F(FirewallTest, RemoveAppTakesOutOnlyThatPathsEntries) {
  ComHandle profile = Profile();
  Listed(kServiceA, false);
  Listed(kServiceB, true);
  Listed(kServiceA, true);
  EXPECT_EQ(kSOk, WindowsFirewallRemoveApp(profile, kServiceA));
  ASSERT_EQ(1u, os.firewall.applications.size());
  EXPECT_EQ(kServiceB, os.firewall.applications[0].imagePath);
  // Not listed (any more): nothing to do, and no failure.
  EXPECT_EQ(kSOk, WindowsFirewallRemoveApp(profile, kServiceA));
  EXPECT_EQ(1, os.core.CountCalls("Remove"));
  EXPECT_TRUE(os.ui.boxes.empty());
}

// --- failures ---------------------------------------------------------------

enum class Operation { GetProfile, IsOn, AppIsEnabled, AddApp, RemoveApp };

// One injected failure and what it must produce. `messages` lists the expected box texts in order,
// `expected` is the HRESULT the operation must return, and `failWith` is what the named call is
// made to return.
struct FailureCase {
  Operation operation;
  const char* fail;     // the model call that fails ("" for none)
  HResult failWith;
  int skip;             // calls of that name let through before it fails
  const wchar_t* name;  // display name for AddApp
  HResult expected;
  Strings messages;
  bool listed;          // an entry for the path exists, disabled
};

// Two cases expect success although a call fails: a failing Item lookup means "not listed".
// AppIsEnabled then answers false, and RemoveApp has nothing to take out. For AddApp, skip 1 on
// get_AuthorizedApplications lets the question's own call through and fails the addition's. That
// case gives one message, because the question succeeded. Skips of 1 and 2 on SysAllocString
// likewise pass the question's path string and fail the addition's first or second string.
const FailureCase kFailures[] = {
    // Creating the manager and reading the profile fail silently.
    {Operation::GetProfile, "CoCreateInstance:NetFwMgr", static_cast<HResult>(0x80040154), 0, L"", static_cast<HResult>(0x80040154), {}, false},
    {Operation::GetProfile, "get_LocalPolicy", kAccessDenied, 0, L"", kAccessDenied, {"get_LocalPolicy failed: 0x80070005\n"}, false},
    {Operation::GetProfile, "get_CurrentProfile", kRpcUnavailable, 0, L"", kRpcUnavailable, {}, false},
    {Operation::IsOn, "get_FirewallEnabled", kRpcUnavailable, 0, L"", kRpcUnavailable, {"get_FirewallEnabled failed: 0x800706ba\n"}, false},
    {Operation::AppIsEnabled, "get_AuthorizedApplications", kAccessDenied, 0, L"", kAccessDenied, {"get_AuthorizedApplications failed: 0x80070005\n"}, false},
    {Operation::AppIsEnabled, "SysAllocString", kEOutOfMemory, 0, L"", kEOutOfMemory, {"SysAllocString failed: 0x8007000e\n"}, false},
    {Operation::AppIsEnabled, "Item", kEFail, 0, L"", kSOk, {}, true},
    {Operation::AppIsEnabled, "get_Enabled", kEFail, 0, L"", kEFail, {"get_Enabled failed: 0x80004005\n"}, true},
    // Inside AddApp the question's own message comes first.
    {Operation::AddApp, "get_AuthorizedApplications", kAccessDenied, 0, L"GlntWchA", kAccessDenied,
     {"get_AuthorizedApplications failed: 0x80070005\n", "WindowsFirewallAppIsEnabled failed: 0x80070005\n"}, false},
    {Operation::AddApp, "SysAllocString", kEOutOfMemory, 0, L"GlntWchA", kEOutOfMemory,
     {"SysAllocString failed: 0x8007000e\n", "WindowsFirewallAppIsEnabled failed: 0x8007000e\n"}, false},
    {Operation::AddApp, "get_Enabled", kEFail, 0, L"GlntWchA", kEFail,
     {"get_Enabled failed: 0x80004005\n", "WindowsFirewallAppIsEnabled failed: 0x80004005\n"}, true},
    {Operation::AddApp, "get_AuthorizedApplications", kAccessDenied, 1, L"GlntWchA", kAccessDenied,
     {"get_AuthorizedApplications failed: 0x80070005\n"}, false},
    {Operation::AddApp, "CoCreateInstance:NetFwAuthorizedApplication", static_cast<HResult>(0x80040154), 0, L"GlntWchA",
     static_cast<HResult>(0x80040154), {"CoCreateInstance failed: 0x80040154\n"}, false},
    {Operation::AddApp, "SysAllocString", kEOutOfMemory, 1, L"GlntWchA", kEOutOfMemory, {"SysAllocString failed: 0x8007000e\n"}, false},
    {Operation::AddApp, "put_ProcessImageFileName", kEFail, 0, L"GlntWchA", kEFail,
     {"put_ProcessImageFileName failed: 0x80004005\n"}, false},
    {Operation::AddApp, "SysAllocString", kEOutOfMemory, 2, L"GlntWchA", kEOutOfMemory, {"SysAllocString failed: 0x8007000e\n"}, false},
    // An empty display name is refused like an exhausted allocation.
    {Operation::AddApp, "", kSOk, 0, L"", kEOutOfMemory, {"SysAllocString failed: 0x8007000e\n"}, false},
    {Operation::AddApp, "put_Name", kEFail, 0, L"GlntWchA", kEFail, {"put_Name failed: 0x80004005\n"}, false},
    {Operation::AddApp, "Add", kAccessDenied, 0, L"GlntWchA", kAccessDenied, {"Add failed: 0x80070005\n"}, false},
    {Operation::RemoveApp, "get_AuthorizedApplications", kAccessDenied, 0, L"", kAccessDenied,
     {"get_AuthorizedApplications failed: 0x80070005\n"}, true},
    {Operation::RemoveApp, "SysAllocString", kEOutOfMemory, 0, L"", kEOutOfMemory, {"SysAllocString failed: 0x8007000e\n"}, true},
    // A lookup that fails finds nothing to take out.
    {Operation::RemoveApp, "Item", kEFail, 0, L"", kSOk, {}, true},
    {Operation::RemoveApp, "Remove", kAccessDenied, 0, L"", kAccessDenied, {"Remove failed: 0x80070005\n"}, true},
};

// Labels an operation for the failure diagnostics; "?" is reached only for a value outside the
// enum.
const char* NameOf(Operation operation) {
  switch (operation) {
    case Operation::GetProfile: return "GetProfile";
    case Operation::IsOn: return "IsOn";
    case Operation::AppIsEnabled: return "AppIsEnabled";
    case Operation::AddApp: return "AddApp";
    case Operation::RemoveApp: return "RemoveApp";
  }
  return "?";
}

// Every case runs twice. With no-display on, it must return the same HRESULT and leave the same
// counts, but raise no box at all.
TEST_F(FirewallTest, EveryFailureGivesItsHresultAndMessageUnlessNoDisplay) {
  for (bool noDisplay : {false, true}) {
    for (const auto& c : kFailures) {
      // Such as "AddApp SysAllocString skip 1 no-display", streamed after each check so a failure
      // names its case.
      std::string what = std::string(NameOf(c.operation)) + " " + c.fail + " skip " + std::to_string(c.skip) +
                         (noDisplay ? " no-display" : "");
      // A new model per case gives each case empty entries, counts and boxes; every check below
      // reads `fresh`, not the fixture's `os`.
      model::ModelPlatform fresh;
      options.noDisplay = noDisplay;
      auto& fw = fresh.firewall;
      // The listed entry is disabled, so AppIsEnabled reaches get_Enabled and AddApp still goes on
      // to add.
      if (c.listed) fw.applications.push_back({kServiceA, L"old", false});
      {
        // Scoped so the profile is released before the live-object and live-string counts are
        // checked below.
        ComHandle profile;
        // The profile is obtained before the failure is armed, so its own calls cannot use up the
        // failure; only GetProfile cases start from an empty handle.
        if (c.operation != Operation::GetProfile) {
          ASSERT_EQ(kSOk, WindowsFirewallGetProfile(profile)) << what;
        }
        // A case that names no call arms no failure; the empty display name case relies on AddApp
        // refusing it by itself.
        if (*c.fail) fresh.core.FailCall(c.fail, static_cast<std::uint32_t>(c.failWith), 1, c.skip);
        std::size_t before = fw.applications.size();
        // Starts true, and every operation must leave it false. That means an empty handle, a
        // false answer, or no change in the number of entries for AddApp and RemoveApp.
        bool answer = true;
        HResult hr = kSOk;
        switch (c.operation) {
          case Operation::GetProfile:
            hr = WindowsFirewallGetProfile(profile);
            answer = static_cast<bool>(profile);
            break;
          case Operation::IsOn:
            hr = WindowsFirewallIsOn(profile, answer);
            break;
          case Operation::AppIsEnabled:
            hr = WindowsFirewallAppIsEnabled(profile, kServiceA, answer);
            break;
          case Operation::AddApp:
            hr = WindowsFirewallAddApp(profile, kServiceA, c.name);
            answer = fw.applications.size() != before;
            break;
          case Operation::RemoveApp:
            hr = WindowsFirewallRemoveApp(profile, kServiceA);
            answer = fw.applications.size() != before;
            break;
        }
        EXPECT_EQ(c.expected, hr) << what;
        EXPECT_FALSE(answer) << what;
        // An armed failure still pending means the named call was never made, or not after `skip`
        // earlier calls, so the case tested nothing.
        EXPECT_EQ(0, fresh.core.PendingFailures()) << what << ": the failure was never reached";
        EXPECT_EQ(noDisplay ? Strings{} : c.messages, fresh.ui.BoxTexts()) << what;
        // Every box raised uses the caption "Message" with OK and centred style.
        for (const auto& box : fresh.ui.boxes) {
          EXPECT_EQ("Message", box.caption);
          EXPECT_EQ(kBoxOk | kBoxCentre, box.style);
        }
      }
      // After the scope ends, even a failed operation must have released everything it made.
      EXPECT_EQ(0, fw.liveObjects) << what;
      EXPECT_EQ(0, fw.liveStrings) << what;
    }
  }
}

// When the image path cannot be set, neither put_Name nor Add is tried. No
// "SysFreeString:GlntWchA" appears while the fixture still requires no live strings, so the
// display name's string is made only after the path is set.
TEST_F(FirewallTest, NothingAfterTheFailingCallIsTried) {
  ComHandle profile = Profile();
  os.core.FailCall("put_ProcessImageFileName", static_cast<std::uint32_t>(kEFail));
  EXPECT_EQ(kEFail, WindowsFirewallAddApp(profile, kServiceA, L"GlntWchA"));
  EXPECT_EQ(0, os.core.CountCalls("put_Name"));
  EXPECT_EQ(0, os.core.CountCalls("Add"));
  EXPECT_EQ((Strings{"SysFreeString:C:\\windows\\system32\\GlntWchA.exe", "applications",
                     "SysFreeString:C:\\windows\\system32\\GlntWchA.exe", "new application", "applications"}),
            os.firewall.released);
}

// A failure raises its box but writes nothing to the log file.
TEST_F(FirewallTest, MessagesAreNotLogged) {
  ComHandle profile = Profile();
  os.core.FailCall("get_FirewallEnabled", static_cast<std::uint32_t>(kEFail));
  bool on = true;
  WindowsFirewallIsOn(profile, on);
  EXPECT_EQ(1u, os.ui.boxes.size());
  EXPECT_EQ("", LogFile());
}

// The model's narrow text: each byte is its own character.
using AnsiToWideTest = ModelTest;

// Byte 0xE9 becomes the single wide character U+00E9, and an empty string stays empty.
TEST_F(AnsiToWideTest, WidensEachByte) {
  EXPECT_EQ(L"C:\\x\\GlntWchA.exe", AnsiToWide("C:\\x\\GlntWchA.exe"));
  EXPECT_EQ(L"", AnsiToWide(""));
  EXPECT_EQ(std::wstring(1, L'\u00E9'), AnsiToWide("\xE9"));
}

}  // namespace
}  // namespace gw::testing
