#pragma once
// Whether a whole-file replace left its temporary file ("~gw<8 hex>.tmp")
// beside the target.
#include <string>

#include "platform/NarrowPath.h"
#include "platform/model/ModelFiles.h"

namespace gw::testing {

inline bool TempLeft(const model::ModelFiles& files, const std::string& target) {
  for (const auto& name : files.FilesIn(PathFolder(target)))
    if (name.find("\\~gw") != std::string::npos) return true;
  return false;
}

}  // namespace gw::testing
