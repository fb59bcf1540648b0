#pragma once

namespace gw {

constexpr const char* kExpectedPublisher = "Quorvale, Inc.";

// 1 when the file carries a trusted Authenticode signature of the expected
// publisher with a time stamp made while the time-stamping certificate was
// valid; 0 otherwise.
int VerifyFileAuthenticity(const char* path);

}  // namespace gw
