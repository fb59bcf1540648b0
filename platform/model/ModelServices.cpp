/*
 * Models the service control manager. Services live in a map keyed by lower-cased name, and
 * handles map raw numbers to that key, with the empty key marking a manager handle. Opening and
 * creating count handles per service. DeleteService only marks an entry, and ForgetIfDeleted
 * erases it once it is stopped with no handles left, checked after each stop and each close.
 * Running a non-driver service starts a process in the core and stopping ends it; each API call
 * first asks the core whether it is made to fail, and refusals set the core's last error.
 */
#include "platform/model/ModelServices.h"

#include <algorithm>
#include <cctype>

#include "platform/NarrowPath.h"

namespace gw::model {

namespace {
// Service names match case-insensitively.
std::string Key(const std::string& name) {
  std::string key = name;
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  return key;
}
std::string ModuleOf(const std::string& binaryPath, const ModelCore& core) {
  std::string path = binaryPath;
  // A quoted path keeps the text inside the first pair of quotes; without a closing quote the rest
  // of the string is kept.
  if (!path.empty() && path.front() == '"') path = path.substr(1, path.find('"', 1) - 1);
  auto cut = LastPathSeparator(path, [&core](unsigned char byte) { return core.IsLeadByte(byte); });
  // Keeps what follows the last separator, e.g. "\"C:\\a b\\svc.exe\" -k x" gives "svc.exe", but
  // an unquoted "C:\\x\\svc.exe -k" gives "svc.exe -k".
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
}  // namespace

ModelService* ModelServices::Find(const std::string& name) {
  auto found = services.find(Key(name));
  return found == services.end() ? nullptr : &found->second;
}

// An existing entry of that name is reused: the fields set here are overwritten and the rest,
// callbacks and delete mark included, kept. For a kernel driver named Foo the path is
// C:\\windows\\system32\\drivers\\Foo.sys.
ModelService& ModelServices::Add(const std::string& name, std::uint32_t state, std::uint32_t type) {
  ModelService& service = services[Key(name)];
  service.name = name;
  service.displayName = name;
  service.serviceType = type;
  service.binaryPath = type == kServiceKernelDriver ? "C:\\windows\\system32\\drivers\\" + name + ".sys"
                                                     : "C:\\windows\\system32\\" + name + ".exe";
  // Stopped first so that Run, which returns early on a running service, takes effect; the
  // requested state is then stored as given, so any state but running starts no process.
  service.state = kServiceStopped;
  if (state == kServiceRunning) Run(service);
  service.state = state;
  return service;
}

// Always returns true; onStarted runs only on a change into running.
bool ModelServices::Run(ModelService& service) {
  if (service.state == kServiceRunning) return true;
  service.state = kServiceRunning;
  if (service.serviceType != kServiceKernelDriver && service.processId == 0)
    service.processId = core_.StartProcess(ModuleOf(service.binaryPath, core_));
  if (service.onStarted) service.onStarted();
  return true;
}

// May erase the service through ForgetIfDeleted, so the reference must not be used after this
// returns.
void ModelServices::Stop(ModelService& service) {
  service.state = kServiceStopped;
  if (service.processId != 0) {
    core_.EndProcess(service.processId);
    service.processId = 0;
  }
  if (service.onStopped) service.onStopped();
  ForgetIfDeleted(Key(service.name));
}

ModelService* ModelServices::FromHandle(const ServiceHandle& handle) {
  auto found = handles_.find(handle.get());
  // Null for unknown handles, manager handles and handles whose service has gone.
  if (found == handles_.end() || found->second.empty()) return nullptr;
  auto service = services.find(found->second);
  return service == services.end() ? nullptr : &service->second;
}

void ModelServices::Fill(const ModelService& service, ServiceStatus& status) const {
  status.serviceType = service.serviceType;
  status.currentState = service.state;
  // Only a running service accepts controls; the exit code, checkpoint and wait hint are always 0.
  status.controlsAccepted = service.state == kServiceRunning ? 1 : 0;
  status.win32ExitCode = 0;
  status.checkPoint = 0;
  status.waitHint = 0;
}

void ModelServices::ForgetIfDeleted(const std::string& key) {
  auto found = services.find(key);
  if (found == services.end() || !found->second.markedForDelete) return;
  // A deleted service goes once it has stopped and its last handle is closed.
  if (found->second.state == kServiceStopped && handleCounts_[key] == 0) services.erase(found);
}

ServiceHandle ModelServices::OpenManager(std::uint32_t access) {
  // Recorded before the failure check, so it is seen even when the call fails.
  lastManagerAccess = access;
  if (core_.ShouldFail("OpenSCManagerA")) return {};
  if (!managerAvailable) {
    core_.lastError = 5;
    return {};
  }
  RawHandle raw = nextHandle_++;
  // A manager handle counts in openHandles but not in handleCounts_.
  handles_[raw] = "";
  ++openHandles;
  return ServiceHandle(raw, this);
}

ServiceHandle ModelServices::OpenByName(const ServiceHandle& manager, const std::string& name, std::uint32_t access) {
  lastServiceAccess = access;
  if (core_.ShouldFail("OpenServiceA")) return {};
  if (!manager || handles_.count(manager.get()) == 0) {
    core_.lastError = kErrorInvalidHandle;
    return {};
  }
  ModelService* service = Find(name);
  if (service == nullptr) {
    core_.lastError = kErrorServiceDoesNotExist;
    return {};
  }
  // An entry marked for deletion still opens until it has gone; only creating
  // or starting it again is refused.
  RawHandle raw = nextHandle_++;
  handles_[raw] = Key(name);
  ++handleCounts_[Key(name)];
  ++openHandles;
  return ServiceHandle(raw, this);
}

ServiceHandle ModelServices::CreateEntry(const ServiceHandle& manager, const CreateServiceArgs& args) {
  // Every attempt is logged, failed ones included.
  createCalls.push_back(args);
  if (core_.ShouldFail("CreateServiceA")) return {};
  if (!manager || handles_.count(manager.get()) == 0) {
    core_.lastError = kErrorInvalidHandle;
    return {};
  }
  if (ModelService* existing = Find(args.serviceName)) {
    // An existing name changes nothing; a marked entry gives the marked-for-delete error instead.
    core_.lastError = existing->markedForDelete ? kErrorServiceMarkedForDelete : kErrorServiceExists;
    return {};
  }
  ModelService& service = services[Key(args.serviceName)];
  service.name = args.serviceName;
  service.displayName = args.displayName;
  service.binaryPath = args.binaryPath;
  service.serviceType = args.serviceType;
  service.startType = args.startType;
  service.errorControl = args.errorControl;
  RawHandle raw = nextHandle_++;
  handles_[raw] = Key(args.serviceName);
  ++handleCounts_[Key(args.serviceName)];
  ++openHandles;
  return ServiceHandle(raw, this);
}

bool ModelServices::ControlStop(const ServiceHandle& handle, ServiceStatus& status) {
  if (core_.ShouldFail("ControlService")) return false;
  ModelService* service = FromHandle(handle);
  if (service == nullptr) {
    core_.lastError = kErrorInvalidHandle;
    return false;
  }
  if (service->state == kServiceStopped) {
    // The record is filled all the same: it shows the service stopped.
    Fill(*service, status);
    core_.lastError = kErrorServiceNotActive;
    return false;
  }
  switch (service->stopBehaviour) {
    case StopBehaviour::StopsAtOnce:
      Stop(*service);
      break;
    case StopBehaviour::StopsAfterDelay: {
      service->state = kServiceStopPending;
      std::string key = Key(service->name);
      // Captures the key, not the pointer, since the entry may be erased before the timer runs. If
      // Start runs it again in the meantime, the state is no longer pending and the timer does
      // nothing.
      core_.After(service->stopDelayMs, [this, key] {
        auto found = services.find(key);
        if (found != services.end() && found->second.state == kServiceStopPending) Stop(found->second);
      });
      break;
    }
    // The service stays running and the call still reports success.
    case StopBehaviour::NeverStops:
    case StopBehaviour::StatusUnreadable:
      break;
  }
  // Stop may have erased a deleted entry, so the record is filled only while the name is still in
  // the map.
  if (services.count(Key(service->name))) Fill(*service, status);
  return true;
}

bool ModelServices::QueryStatus(const ServiceHandle& handle, ServiceStatus& status) {
  if (core_.ShouldFail("QueryServiceStatus")) return false;
  ModelService* service = FromHandle(handle);
  if (service == nullptr) {
    // A deleted service that has gone reports as stopped through an old handle.
    if (handles_.count(handle.get())) {
      // Only currentState is set; the other fields of status stay untouched.
      status.currentState = kServiceStopped;
      return true;
    }
    core_.lastError = kErrorInvalidHandle;
    return false;
  }
  // Every status query fails while the service exists.
  if (service->stopBehaviour == StopBehaviour::StatusUnreadable) {
    core_.lastError = kErrorAccessDenied;
    return false;
  }
  Fill(*service, status);
  return true;
}

bool ModelServices::Start(const ServiceHandle& handle) {
  if (core_.ShouldFail("StartServiceA")) return false;
  ModelService* service = FromHandle(handle);
  if (service == nullptr) {
    core_.lastError = kErrorInvalidHandle;
    return false;
  }
  // Checked before the running test, so a deleted service that still runs reports marked for
  // delete.
  if (service->markedForDelete) {
    core_.lastError = kErrorServiceMarkedForDelete;
    return false;
  }
  if (service->state == kServiceRunning) {
    core_.lastError = kErrorServiceAlreadyRunning;
    return false;
  }
  if (service->startFails) {
    core_.lastError = service->startError;
    return false;
  }
  return Run(*service);
}

bool ModelServices::DeleteService(const ServiceHandle& handle) {
  if (core_.ShouldFail("DeleteService")) return false;
  ModelService* service = FromHandle(handle);
  if (service == nullptr) {
    core_.lastError = kErrorInvalidHandle;
    return false;
  }
  if (service->markedForDelete) {
    core_.lastError = kErrorServiceMarkedForDelete;
    return false;
  }
  // The entry stays until it is stopped and its last handle is closed; a stopped service with no
  // handles is erased only at a later close or stop.
  service->markedForDelete = true;
  deletions.push_back(service->name);
  return true;
}

void ModelServices::CloseRaw(HandleKind, RawHandle raw) {
  // Recorded on every close, unknown handles included.
  core_.Record("CloseServiceHandle");
  auto found = handles_.find(raw);
  if (found == handles_.end()) return;
  std::string key = found->second;
  handles_.erase(found);
  --openHandles;
  // Manager handles skip the per-service count.
  if (!key.empty()) {
    --handleCounts_[key];
    ForgetIfDeleted(key);
  }
}

}  // namespace gw::model
