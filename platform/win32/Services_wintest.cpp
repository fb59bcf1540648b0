// The service facility against the real service control manager: a scratch
// service whose executable does not exist goes through its whole life.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinTestSupport.h"

namespace gw {
namespace {

using namespace win32;

class Win32Services : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = services.OpenManager(kScManagerAllAccess);
    ASSERT_TRUE(manager) << "OpenSCManagerA failed with " << system.LastError();
  }
  void TearDown() override {
    // Leaves no scratch entry behind when a test stopped half-way.
    if (ServiceHandle left = services.OpenByName(manager, name, kServiceAllAccess)) services.DeleteService(left);
  }

  ServiceApi& services = Win32ServiceApi();
  SystemApi& system = Win32SystemApi();
  ServiceHandle manager;
  const std::string name = "GwWinTest" + std::to_string(::GetCurrentProcessId());
};

TEST_F(Win32Services, ScratchServiceLifeCycle) {
  CreateServiceArgs args;
  args.serviceName = name;
  args.displayName = name + " display";
  args.binaryPath = "C:\\windows\\system32\\GwWinTestNoSuchFile.exe";

  ServiceHandle service = services.CreateEntry(manager, args);
  ASSERT_TRUE(service) << "CreateServiceA failed with " << system.LastError();

  EXPECT_FALSE(services.CreateEntry(manager, args));
  EXPECT_EQ(kErrorServiceExists, system.LastError());

  ServiceStatus status;
  status.win32ExitCode = 0xDEAD;
  ASSERT_TRUE(services.QueryStatus(service, status));
  EXPECT_EQ(kServiceStopped, status.currentState);
  EXPECT_EQ(kServiceWin32OwnProcess, status.serviceType);

  EXPECT_FALSE(services.Start(service));
  EXPECT_EQ(kErrorFileNotFound, system.LastError()) << "the executable is missing";

  EXPECT_FALSE(services.ControlStop(service, status));
  EXPECT_EQ(kErrorServiceNotActive, system.LastError());
  EXPECT_EQ(kServiceStopped, status.currentState) << "the record as the system left it";

  // The entry holds the arguments in their places.
  KeyHandle key;
  ASSERT_EQ(0, Win32RegistryApi().OpenKey("SYSTEM\\CurrentControlSet\\Services\\" + name, kKeyQueryValue, key));
  const struct {
    const char* value;
    std::uint32_t expected;
  } stored[] = {{"Type", kServiceWin32OwnProcess}, {"Start", kServiceAutoStart}, {"ErrorControl", kServiceErrorNormal}};
  for (const auto& entry : stored) {
    std::uint32_t value = 0;
    EXPECT_EQ(0, Win32RegistryApi().QueryDword(key, entry.value, value)) << entry.value;
    EXPECT_EQ(entry.expected, value) << entry.value;
  }
  char text[MAX_PATH] = {};
  DWORD size = sizeof text - 1;
  EXPECT_EQ(ERROR_SUCCESS, ::RegQueryValueExA(reinterpret_cast<HKEY>(key.get()), "ImagePath", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(text), &size));
  EXPECT_EQ(args.binaryPath, std::string(text)) << "unquoted, as given";
  size = sizeof text - 1;
  EXPECT_EQ(ERROR_SUCCESS, ::RegQueryValueExA(reinterpret_cast<HKEY>(key.get()), "DisplayName", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(text), &size));
  EXPECT_EQ(args.displayName, std::string(text));
  key.Close();

  ServiceHandle second = services.OpenByName(manager, name, kServiceAllAccess);
  ASSERT_TRUE(second);
  EXPECT_TRUE(services.DeleteService(second));
  EXPECT_FALSE(services.DeleteService(service));
  EXPECT_EQ(kErrorServiceMarkedForDelete, system.LastError()) << "once is enough";
  second.Close();
  service.Close();

  EXPECT_FALSE(services.OpenByName(manager, name, kServiceAllAccess));
  EXPECT_EQ(kErrorServiceDoesNotExist, system.LastError()) << "gone with its last handle";
}

TEST_F(Win32Services, MissingServiceCannotBeOpened) {
  ::SetLastError(0);
  ServiceHandle service = services.OpenByName(manager, "GwWinTestNeverCreated", kServiceAllAccess);
  EXPECT_FALSE(service);
  EXPECT_EQ(kErrorServiceDoesNotExist, system.LastError());
}

}  // namespace
}  // namespace gw
