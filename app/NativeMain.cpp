// The native build of the program runs on the in-memory model; it exists for
// the user-interface tests. GW_MODEL_SUITE=installed starts it with the suite
// registered.
#include <cstdlib>
#include <cstring>

#include "app/ProgramPlatform.h"
#include "platform/WxUi.h"
#include "platform/model/ModelPlatform.h"

namespace gw {

Platform& ProgramPlatform() {
  static model::ModelPlatform* model = [] {
    auto* created = new model::ModelPlatform();
    created->system.exitForReal = true;
    created->ui.passTo = new WxUi();
    const char* suite = std::getenv("GW_MODEL_SUITE");
    if (suite != nullptr && std::strcmp(suite, "installed") == 0)
      created->services.Add("GlntWchA", kServiceRunning);
    return created;
  }();
  return model->platform;
}

}  // namespace gw
