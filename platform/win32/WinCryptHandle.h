#pragma once
// Owning wrapper for the CryptoAPI handle that lives only inside one call of
// the trust layer: a certificate chain.
#include "platform/win32/WinHandle.h"

#include <wincrypt.h>

namespace gw::win32 {

struct CertChainTraits {
  using Type = PCCERT_CHAIN_CONTEXT;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::CertFreeCertificateChain(h); }
};

using UniqueCertChain = UniqueWinHandle<CertChainTraits>;

}  // namespace gw::win32
