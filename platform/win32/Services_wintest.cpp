// The service facility against the real service control manager: the
// behaviour shared with the model, run with this test program as the service,
// and what only the real one keeps (the entry's registry values, a program
// that is missing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Platform.h"
#include "platform/behaviour/Services_behaviour.h"
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinTestSupport.h"

namespace gw {
namespace {

using namespace win32;

// What the running service shares with its control handler, which the
// dispatcher calls on its own thread.
struct RunningService {
  SERVICE_STATUS_HANDLE statusHandle = nullptr;  // needs no closing
  SERVICE_STATUS status = {};
  HANDLE stopRequested = nullptr;                // owned by RunService
};
RunningService running;

DWORD WINAPI HandleControl(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
    running.status.dwCurrentState = SERVICE_STOP_PENDING;
    ::SetServiceStatus(running.statusHandle, &running.status);
    ::SetEvent(running.stopRequested);
  }
  return NO_ERROR;
}

void WINAPI RunService(DWORD, char**) {
  UniqueKernelHandle stopRequested(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  running.stopRequested = stopRequested.get();
  running.statusHandle = ::RegisterServiceCtrlHandlerExA("", HandleControl, nullptr);
  if (running.statusHandle == nullptr || !stopRequested) return;
  running.status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  running.status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
  running.status.dwCurrentState = SERVICE_RUNNING;
  ::SetServiceStatus(running.statusHandle, &running.status);
  // A minute at most, should the test that started it die.
  ::WaitForSingleObject(stopRequested.get(), 60000);
  running.status.dwCurrentState = SERVICE_STOPPED;
  ::SetServiceStatus(running.statusHandle, &running.status);
}

// The body of the service process (the service control manager passes no
// environment of ours, only the command line).
int RunServiceProcess() {
  // An own-process service answers to any name in the table.
  SERVICE_TABLE_ENTRYA table[] = {{const_cast<char*>(""), RunService}, {nullptr, nullptr}};
  ::StartServiceCtrlDispatcherA(table);
  return 0;
}
const bool serviceProcessRegistered = wintest::RegisterChild("service", RunServiceProcess);

class Win32Services : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = services.OpenManager(kScManagerAllAccess);
    ASSERT_TRUE(manager) << "OpenSCManagerA failed with " << system.LastError();
  }
  void TearDown() override {
    // Leaves no scratch entry behind when a test stopped half-way.
    if (ServiceHandle left = services.OpenByName(manager, name, kServiceAllAccess)) {
      ServiceStatus status;
      services.ControlStop(left, status);
      services.DeleteService(left);
    }
  }

  ServiceApi& services = Win32ServiceApi();
  SystemApi& system = Win32SystemApi();
  ServiceHandle manager;
  const std::string name = "GwWinTest" + std::to_string(::GetCurrentProcessId());
};

TEST_F(Win32Services, BehaveAsTheModel) {
  const std::string program = wintest::ChildCommandLine(wintest::ExecutablePathOfTest(), "service");
  behaviour::CheckServiceBehaviour(Win32Platform(), name, program);
}

TEST_F(Win32Services, EntryKeepsItsArgumentsAndAMissingProgramDoesNotStart) {
  CreateServiceArgs args;
  args.serviceName = name;
  args.displayName = name + " display";
  args.binaryPath = "C:\\windows\\system32\\GwWinTestNoSuchFile.exe";

  ServiceHandle service = services.CreateEntry(manager, args);
  ASSERT_TRUE(service) << "CreateServiceA failed with " << system.LastError();

  EXPECT_FALSE(services.Start(service));
  EXPECT_EQ(kErrorFileNotFound, system.LastError()) << "the executable is missing";
  ServiceStatus status;
  ASSERT_TRUE(services.QueryStatus(service, status));
  EXPECT_EQ(kServiceStopped, status.currentState);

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

  EXPECT_TRUE(services.DeleteService(service));
}

}  // namespace
}  // namespace gw
