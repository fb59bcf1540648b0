#pragma once

namespace gw {

// The end-user licence agreement as the agreement dialog shows it: a heading,
// then paragraphs separated by empty lines.
extern const char kAgreementText[];

}  // namespace gw
