#pragma once
#include <string>

#include "common/TextView.h"

namespace gw {

// Writes "  <name>:  <last piece of the log>\n": the bytes after the last
// whole 1024-byte block (or the last 1024), "[EMPTY]" when there are none.
void ShowServiceLog(TextView& view, const std::string& fileName);

}  // namespace gw
