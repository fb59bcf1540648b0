#pragma once
// The whole in-memory model of Windows, the platform in use for as long as
// it lives (a test's, or the native program's).
#include "platform/Platform.h"
#include "platform/model/ModelCore.h"
#include "platform/model/ModelFiles.h"
#include "platform/model/ModelFirewall.h"
#include "platform/model/ModelRegistry.h"
#include "platform/model/ModelServices.h"
#include "platform/model/ModelSockets.h"
#include "platform/model/ModelSystem.h"
#include "platform/model/ModelTrust.h"
#include "platform/model/ScriptedUi.h"

namespace gw::model {

class ModelPlatform {
 public:
  ModelPlatform() = default;
  ModelPlatform(const ModelPlatform&) = delete;
  ModelPlatform& operator=(const ModelPlatform&) = delete;

  ModelCore core;
  ModelSystem system{core};
  ModelFiles files{core};
  ModelServices services{core};
  ModelRegistry registry{core};
  ModelSockets sockets{core};
  ModelFirewall firewall{core};
  ModelTrust trust{core};
  ScriptedUi ui;
  Platform platform{system, files, services, registry, sockets, firewall, trust, ui};

 private:
  // In use from construction on; the platform of before comes back with the
  // model's end.
  PlatformScope scope_{platform};
};

}  // namespace gw::model
