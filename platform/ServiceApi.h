#pragma once
// The service control manager of the local machine.
#include <cstdint>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/Handle.h"

namespace gw {

constexpr std::uint32_t kServiceStopped = 1;
constexpr std::uint32_t kServiceStartPending = 2;
constexpr std::uint32_t kServiceStopPending = 3;
constexpr std::uint32_t kServiceRunning = 4;

constexpr std::uint32_t kScManagerAllAccess = 0xF003F;
constexpr std::uint32_t kServiceAllAccess = 0xF01FF;
constexpr std::uint32_t kServiceWin32OwnProcess = 0x10;
constexpr std::uint32_t kServiceKernelDriver = 0x1;
constexpr std::uint32_t kServiceAutoStart = 2;
constexpr std::uint32_t kServiceDemandStart = 3;
constexpr std::uint32_t kServiceErrorNormal = 1;

struct ServiceStatus {
  std::uint32_t serviceType = 0;
  std::uint32_t currentState = 0;
  std::uint32_t controlsAccepted = 0;
  std::uint32_t win32ExitCode = 0;
  std::uint32_t serviceSpecificExitCode = 0;
  std::uint32_t checkPoint = 0;
  std::uint32_t waitHint = 0;
};

// The arguments of CreateServiceA that the program uses; the rest are NULL.
struct CreateServiceArgs {
  std::string serviceName;
  std::string displayName;
  std::uint32_t desiredAccess = kServiceAllAccess;
  std::uint32_t serviceType = kServiceWin32OwnProcess;
  std::uint32_t startType = kServiceAutoStart;
  std::uint32_t errorControl = kServiceErrorNormal;
  std::string binaryPath;
};

// Every call leaves the system's last error (SystemApi::LastError) as Windows would.
class ServiceApi : public HandleCloser {
 public:
  virtual ~ServiceApi() = default;
  virtual ServiceHandle OpenManager(std::uint32_t access) = 0;
  virtual ServiceHandle OpenByName(const ServiceHandle& manager, const std::string& name,
                                    std::uint32_t access) = 0;
  virtual ServiceHandle CreateEntry(const ServiceHandle& manager, const CreateServiceArgs& args) = 0;
  // ControlService(SERVICE_CONTROL_STOP) into the record.
  virtual bool ControlStop(const ServiceHandle& service, ServiceStatus& status) = 0;
  virtual bool QueryStatus(const ServiceHandle& service, ServiceStatus& status) = 0;
  // StartServiceA with no arguments.
  virtual bool Start(const ServiceHandle& service) = 0;
  virtual bool DeleteService(const ServiceHandle& service) = 0;
};

}  // namespace gw
