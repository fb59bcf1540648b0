// The shared behaviour checks against the in-memory model; the same checks
// run against Windows in platform/win32/{Files,Registry,Services}_wintest.cpp.
#include <gtest/gtest.h>

#include "platform/behaviour/Files_behaviour.h"
#include "platform/behaviour/Registry_behaviour.h"
#include "platform/behaviour/Services_behaviour.h"
#include "platform/model/ModelPlatform.h"

namespace gw {
namespace {

TEST(ModelBehaviour, FilesBehaveAsOnWindows) {
  // The checks need an existing empty root, so the model's folder is added first.
  model::ModelPlatform model;
  model.files.AddDir("C:\\Scratch");
  behaviour::CheckFileBehaviour(model.platform, "C:\\Scratch");
}

TEST(ModelBehaviour, RegistryBehavesAsOnWindows) {
  model::ModelPlatform model;
  behaviour::CheckRegistryBehaviour(model.platform, "SOFTWARE\\GwBehaviour");
  // Every key the checks opened or created must have been closed again.
  EXPECT_EQ(0, model.registry.openKeys);
}

TEST(ModelBehaviour, ServicesBehaveAsOnWindows) {
  model::ModelPlatform model;
  // The process count is taken before the checks, so it can be compared once every service has
  // been stopped.
  const std::size_t processes = model.core.processes.size();
  behaviour::CheckServiceBehaviour(model.platform, "GwBehaviour", "C:\\windows\\system32\\GwBehaviour.exe");
  EXPECT_EQ(0, model.services.openHandles);
  // No open service handles and no service entries may remain once the checks have deleted their
  // service.
  EXPECT_TRUE(model.services.services.empty());
  EXPECT_EQ(processes, model.core.processes.size()) << "the service's process ended with each stop";
}

}  // namespace
}  // namespace gw
