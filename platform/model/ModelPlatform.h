#pragma once
// The whole in-memory model of Windows, installed as the platform for a test.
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
  ModelPlatform();
  ~ModelPlatform();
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
};

}  // namespace gw::model
