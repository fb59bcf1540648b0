/*
 * Construction installs this model's platform; destruction installs none.
 */
#include "platform/model/ModelPlatform.h"

namespace gw::model {

ModelPlatform::ModelPlatform() { InstallPlatform(&platform); }
ModelPlatform::~ModelPlatform() { InstallPlatform(nullptr); }

}  // namespace gw::model
