// STUB: replaced by the signature check.
#include "support/Authenticity.h"

namespace gw {
int VerifyFileAuthenticity(const char*) { return 0; }
}  // namespace gw
