// The local service control manager through advapi32.
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinHandle.h"

namespace gw {

namespace {

using namespace win32;

// Copies field by field so that ControlStop and QueryStatus can pass the caller's record in as the
// starting contents of the Windows struct.
SERVICE_STATUS ToWindows(const ServiceStatus& from) {
  SERVICE_STATUS to;
  to.dwServiceType = from.serviceType;
  to.dwCurrentState = from.currentState;
  to.dwControlsAccepted = from.controlsAccepted;
  to.dwWin32ExitCode = from.win32ExitCode;
  to.dwServiceSpecificExitCode = from.serviceSpecificExitCode;
  to.dwCheckPoint = from.checkPoint;
  to.dwWaitHint = from.waitHint;
  return to;
}

// Runs after the system call whether it succeeded or not, so status always ends up holding the
// record's final contents.
void FromWindows(const SERVICE_STATUS& from, ServiceStatus& to) {
  to.serviceType = from.dwServiceType;
  to.currentState = from.dwCurrentState;
  to.controlsAccepted = from.dwControlsAccepted;
  to.win32ExitCode = from.dwWin32ExitCode;
  to.serviceSpecificExitCode = from.dwServiceSpecificExitCode;
  to.checkPoint = from.dwCheckPoint;
  to.waitHint = from.dwWaitHint;
}

SC_HANDLE Raw(const ServiceHandle& handle) { return FromRaw<SC_HANDLE>(handle.get()); }

class Win32Services final : public ServiceApi {
 public:
  // Opens the local machine's default database. Wrap turns a null result into an empty handle, and
  // the reason stays in the thread's last error.
  ServiceHandle OpenManager(std::uint32_t access) override {
    return Wrap(::OpenSCManagerA(nullptr, nullptr, access));
  }

  ServiceHandle OpenByName(const ServiceHandle& manager, const std::string& name, std::uint32_t access) override {
    return Wrap(::OpenServiceA(Raw(manager), name.c_str(), access));
  }

  // The seven values from args are passed, and the load-order group, tag, dependencies, account
  // and password all go in as null. A failure comes back as an empty handle, as with the opens
  // above.
  ServiceHandle CreateEntry(const ServiceHandle& manager, const CreateServiceArgs& args) override {
    return Wrap(::CreateServiceA(Raw(manager), args.serviceName.c_str(), args.displayName.c_str(),
                                 args.desiredAccess, args.serviceType, args.startType, args.errorControl,
                                 args.binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
  }

  // The record goes in and comes back whole: what the system does not fill
  // keeps the values of earlier calls, as one shared SERVICE_STATUS would.
  bool ControlStop(const ServiceHandle& service, ServiceStatus& status) override {
    SERVICE_STATUS record = ToWindows(status);
    const BOOL ok = ::ControlService(Raw(service), SERVICE_CONTROL_STOP, &record);
    FromWindows(record, status);
    return ok != FALSE;
  }

  bool QueryStatus(const ServiceHandle& service, ServiceStatus& status) override {
    SERVICE_STATUS record = ToWindows(status);
    const BOOL ok = ::QueryServiceStatus(Raw(service), &record);
    FromWindows(record, status);
    return ok != FALSE;
  }

  // No arguments are passed to the service's entry point. The result only says whether the start
  // request was accepted.
  bool Start(const ServiceHandle& service) override {
    return ::StartServiceA(Raw(service), 0, nullptr) != FALSE;
  }

  // The entry is only marked for deletion, and the caller still holds its handle, which must be
  // released through CloseRaw as usual.
  bool DeleteService(const ServiceHandle& service) override { return ::DeleteService(Raw(service)) != FALSE; }

  // Manager and service handles both close through CloseServiceHandle, so the kind is not
  // inspected.
  void CloseRaw(HandleKind, RawHandle raw) override {
    KeepingLastError([raw] { ::CloseServiceHandle(FromRaw<SC_HANDLE>(raw)); });
  }

 private:
  // A null handle from any open or create becomes an empty ServiceHandle. A non-null one is closed
  // later by this object.
  ServiceHandle Wrap(SC_HANDLE handle) { return handle != nullptr ? ServiceHandle(ToRaw(handle), this) : ServiceHandle(); }
};

}  // namespace

ServiceApi& Win32ServiceApi() {
  static Win32Services services;
  return services;
}

}  // namespace gw
