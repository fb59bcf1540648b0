#pragma once
// What the program relies on from the service control manager, checked the
// same way against the in-memory model and against Windows (under Wine).
// `name` is a service name that is not in use; `program` is the command line
// of a program that runs as an own-process service: it reports RUNNING once
// started and stops when asked to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/Platform.h"

namespace gw::behaviour {

// Polls through the system's clock until the service reports `state`; a
// start or a stop takes a moment on Windows.
inline bool ReachesState(Platform& os, const ServiceHandle& service, std::uint32_t state) {
  ServiceStatus status;
  for (int poll = 0; poll < 500; ++poll) {
    if (os.services.QueryStatus(service, status) && status.currentState == state) return true;
    os.system.Sleep(20);
  }
  return false;
}

// Polls until the entry is gone: the system lets go of a deleted service once
// its last handle is closed and its process has ended, which may take a moment
// after the service reported STOPPED.
inline bool Vanishes(Platform& os, const ServiceHandle& manager, const std::string& name) {
  for (int poll = 0; poll < 500; ++poll) {
    os.system.SetLastError(0);
    if (!os.services.OpenByName(manager, name, kServiceAllAccess))
      return os.system.LastError() == kErrorServiceDoesNotExist;
    os.system.Sleep(20);
  }
  return false;
}

inline std::string SwapCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::islower(c) ? std::toupper(c) : std::tolower(c); });
  return text;
}

inline CreateServiceArgs DemandStartEntry(const std::string& name, const std::string& program) {
  CreateServiceArgs args;
  args.serviceName = name;
  args.displayName = name + " display";
  args.startType = kServiceDemandStart;  // nothing starts it again after a restart
  args.binaryPath = program;
  return args;
}

inline void CheckManagerAndNames(Platform& os, const ServiceHandle& manager, const std::string& name,
                                 const std::string& program) {
  ServiceApi& services = os.services;
  os.system.SetLastError(0);
  EXPECT_FALSE(services.OpenByName(manager, name, kServiceAllAccess));
  EXPECT_EQ(kErrorServiceDoesNotExist, os.system.LastError());

  ServiceHandle created = services.CreateEntry(manager, DemandStartEntry(name, program));
  ASSERT_TRUE(created) << "CreateServiceA failed with " << os.system.LastError();
  for (const std::string& taken : {name, SwapCase(name)}) {
    EXPECT_FALSE(services.CreateEntry(manager, DemandStartEntry(taken, program))) << taken;
    EXPECT_EQ(kErrorServiceExists, os.system.LastError()) << "names ignore case: " << taken;
  }
  ServiceHandle opened = services.OpenByName(manager, SwapCase(name), kServiceAllAccess);
  EXPECT_TRUE(opened) << "names ignore case";

  ServiceStatus status;
  ASSERT_TRUE(services.QueryStatus(created, status));
  EXPECT_EQ(kServiceStopped, status.currentState);
  EXPECT_EQ(kServiceWin32OwnProcess, status.serviceType);

  // Stopping a stopped service fails, and the record still tells its state.
  status = ServiceStatus();
  EXPECT_FALSE(services.ControlStop(created, status));
  EXPECT_EQ(kErrorServiceNotActive, os.system.LastError());
  EXPECT_EQ(kServiceStopped, status.currentState) << "the record as the system left it";

  // One deletion, through any handle, is enough; the entry goes with its last handle.
  EXPECT_TRUE(services.DeleteService(opened));
  EXPECT_FALSE(services.DeleteService(created));
  EXPECT_EQ(kErrorServiceMarkedForDelete, os.system.LastError()) << "once is enough";
  opened.Close();
  created.Close();
  EXPECT_FALSE(services.OpenByName(manager, name, kServiceAllAccess));
  EXPECT_EQ(kErrorServiceDoesNotExist, os.system.LastError()) << "gone with its last handle";
}

inline void CheckStartAndStop(Platform& os, const ServiceHandle& manager, const std::string& name,
                              const std::string& program) {
  ServiceApi& services = os.services;
  ServiceHandle service = services.CreateEntry(manager, DemandStartEntry(name, program));
  ASSERT_TRUE(service) << "CreateServiceA failed with " << os.system.LastError();

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(services.Start(service)) << "StartServiceA failed with " << os.system.LastError();
    ASSERT_TRUE(ReachesState(os, service, kServiceRunning));
    EXPECT_FALSE(services.Start(service));
    EXPECT_EQ(kErrorServiceAlreadyRunning, os.system.LastError());

    ServiceStatus status;
    ASSERT_TRUE(services.ControlStop(service, status));
    EXPECT_TRUE(status.currentState == kServiceStopPending || status.currentState == kServiceStopped)
        << status.currentState;
    EXPECT_TRUE(ReachesState(os, service, kServiceStopped));
    EXPECT_FALSE(services.ControlStop(service, status));
    EXPECT_EQ(kErrorServiceNotActive, os.system.LastError());
  }
  EXPECT_TRUE(services.DeleteService(service));
  service.Close();
  EXPECT_TRUE(Vanishes(os, manager, name));
}

// A running service can be marked for deletion: its entry stays, can be
// opened and stopped, takes no new entry of its name, and goes once it has
// stopped and its last handle is closed.
inline void CheckDeletionWhileRunning(Platform& os, const ServiceHandle& manager, const std::string& name,
                                      const std::string& program) {
  ServiceApi& services = os.services;
  ServiceHandle service = services.CreateEntry(manager, DemandStartEntry(name, program));
  ASSERT_TRUE(service) << "CreateServiceA failed with " << os.system.LastError();
  ASSERT_TRUE(services.Start(service)) << "StartServiceA failed with " << os.system.LastError();
  ASSERT_TRUE(ReachesState(os, service, kServiceRunning));

  EXPECT_TRUE(services.DeleteService(service));
  EXPECT_TRUE(ReachesState(os, service, kServiceRunning)) << "a mark stops nothing";
  EXPECT_FALSE(services.CreateEntry(manager, DemandStartEntry(name, program)));
  EXPECT_EQ(kErrorServiceMarkedForDelete, os.system.LastError()) << "the old entry is still there";
  ServiceHandle again = services.OpenByName(manager, name, kServiceAllAccess);
  EXPECT_TRUE(again) << "a marked entry still opens: " << os.system.LastError();

  ServiceStatus status;
  EXPECT_TRUE(services.ControlStop(again ? again : service, status));
  EXPECT_TRUE(ReachesState(os, service, kServiceStopped));
  again.Close();
  EXPECT_TRUE(services.OpenByName(manager, name, kServiceAllAccess)) << "a handle is still open";
  service.Close();
  EXPECT_TRUE(Vanishes(os, manager, name)) << "gone with its last handle";

  ServiceHandle fresh = services.CreateEntry(manager, DemandStartEntry(name, program));
  EXPECT_TRUE(fresh) << "the name is free again";
  if (fresh) {
    EXPECT_TRUE(services.DeleteService(fresh));
  }
  fresh.Close();
  EXPECT_TRUE(Vanishes(os, manager, name));
}

inline void CheckServiceBehaviour(Platform& os, const std::string& name, const std::string& program) {
  ServiceHandle manager = os.services.OpenManager(kScManagerAllAccess);
  ASSERT_TRUE(manager) << "OpenSCManagerA failed with " << os.system.LastError();
  {
    SCOPED_TRACE("manager and names");
    CheckManagerAndNames(os, manager, name, program);
  }
  {
    SCOPED_TRACE("start and stop");
    CheckStartAndStop(os, manager, name, program);
  }
  {
    SCOPED_TRACE("deletion while running");
    CheckDeletionWhileRunning(os, manager, name, program);
  }
  EXPECT_FALSE(os.services.OpenByName(manager, name, kServiceAllAccess)) << "every test entry was removed again";
}

}  // namespace gw::behaviour
