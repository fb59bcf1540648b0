#pragma once

namespace gw {

constexpr const char* kExpectedPublisher = "Quorvale, Inc.";

// 1 when the file carries a trusted Authenticode signature of the expected
// publisher with a time stamp made for that signature by a trusted
// time-stamping authority while its certificate was valid, and the signer's
// chain reaches a trusted root at that time; 0 otherwise.
int VerifyFileAuthenticity(const char* path);

}  // namespace gw
