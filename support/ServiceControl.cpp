#include "support/ServiceControl.h"

#include "common/SetupLog.h"
#include "platform/Platform.h"
#include "support/Suite.h"
#include "support/SystemChecks.h"

namespace gw {

namespace {

constexpr int kStopPolls = 40;
constexpr std::uint32_t kStopPollMs = 10;

// The service manager runs an unquoted path with blanks by trying each blank
// as the end of the program name, so "C:\Program Files\..." could start a
// planted "C:\Program.exe" as LocalSystem. Quoting leaves it one reading.
std::string QuotedWhenSpaced(const std::string& path) {
  if (path.find(' ') == std::string::npos) return path;
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') return path;
  return "\"" + path + "\"";
}

}  // namespace

ServiceHandle OpenServiceManager() { return Os().services.OpenManager(kScManagerAllAccess); }

void ReopenServiceManager(ServiceHandle& manager) {
  manager.Close();
  manager = OpenServiceManager();
}

ServiceHandle OpenSuiteService(const ServiceHandle& manager, const char* name) {
  return Os().services.OpenByName(manager, name, kServiceAllAccess);
}

bool QueryServiceState(const ServiceHandle& service, ServiceStatus& status) {
  return Os().services.QueryStatus(service, status);
}

std::string StateText(std::uint32_t state) {
  if (state == kServiceRunning) return "RUNNING\n";
  if (state == kServiceStopped) return "STOPPED\n";
  return Format("UNKNOWN STATUS (%ld)\n", static_cast<long>(state));
}

void PollUntilStopped(const ServiceHandle& service, ServiceStatus& status) {
  for (int poll = 0; poll < kStopPolls; ++poll) {
    Os().system.Sleep(kStopPollMs);
    Os().ui.Pump();
    // A failed read leaves the record as the last successful call filled it.
    if (Os().services.QueryStatus(service, status) && status.currentState == kServiceStopped) return;
  }
}

ServiceStopResult StopServiceAndWait(const ServiceHandle& service, ServiceStatus& status) {
  // A service that is already stopped makes this fail; the polls find it stopped.
  Os().services.ControlStop(service, status);
  Os().ui.Pump();
  PollUntilStopped(service, status);
  ServiceStopResult result;
  result.stopped = status.currentState == kServiceStopped;
  return result;
}

void TerminateServiceProcess(const char* name) {
  if (IsProcessRunning(name)) KillProcessByName(name);
}

void DeleteServiceEntry(ServiceHandle& service) {
  // Every deletion waits first, also for a service that stopped at once, so
  // its process has let go before the entry goes.
  Os().system.Sleep(kPauseBeforeDeleteMs);
  Os().services.DeleteService(service);
  service.Close();
}

ServiceHandle CreateSuiteService(const ServiceHandle& manager, const std::string& servicePath) {
  CreateServiceArgs args;
  args.serviceName = kServiceA;
  args.displayName = kServiceA;
  args.desiredAccess = kServiceAllAccess;
  args.serviceType = kServiceWin32OwnProcess;
  args.startType = kServiceAutoStart;
  args.errorControl = kServiceErrorNormal;
  args.binaryPath = QuotedWhenSpaced(servicePath);
  return Os().services.CreateEntry(manager, args);
}

bool StartSuiteService(const ServiceHandle& service) { return Os().services.Start(service); }

}  // namespace gw
