// STUB: replaced by the service-control operations.
#include "engine/ServiceControl.h"

namespace gw {
// Every operation here reports nothing: handles come back empty, and queries and starts return
// false.
ServiceHandle OpenServiceManager() { return {}; }
// Reopening and deleting only close the handle given.
void ReopenServiceManager(ServiceHandle& manager) { manager.Close(); }
ServiceHandle OpenSuiteService(const ServiceHandle&, const char*) { return {}; }
bool QueryServiceState(const ServiceHandle&, ServiceStatus&) { return false; }
// A stop gives a default-constructed result.
ServiceStopResult StopServiceAndWait(const ServiceHandle&, ServiceStatus&) { return {}; }
void TerminateServiceProcess(const char*) {}
void DeleteServiceEntry(ServiceHandle& service) { service.Close(); }
ServiceHandle CreateSuiteService(const ServiceHandle&, const std::string&) { return {}; }
bool StartSuiteService(const ServiceHandle&) { return false; }
}  // namespace gw
