/*
 * Compile-time major and minor version numbers and the edition label.
 */
#pragma once

namespace gw {

constexpr int kVersionMajor = 0;
constexpr int kVersionMinor = 993;
constexpr const char* kEditionLabel = "Quillbarrow";

}  // namespace gw
