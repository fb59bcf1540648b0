#pragma once
// Owning wrappers for the CryptoAPI handles that live only inside one call of
// the trust layer: providers, keys, hashes and certificate chains.
#include "platform/win32/WinHandle.h"

#include <wincrypt.h>

namespace gw::win32 {

struct CryptProviderTraits {
  using Type = HCRYPTPROV;
  static Type Invalid() { return 0; }
  static void Close(Type h) { ::CryptReleaseContext(h, 0); }
};
struct CryptKeyTraits {
  using Type = HCRYPTKEY;
  static Type Invalid() { return 0; }
  static void Close(Type h) { ::CryptDestroyKey(h); }
};
struct CryptHashTraits {
  using Type = HCRYPTHASH;
  static Type Invalid() { return 0; }
  static void Close(Type h) { ::CryptDestroyHash(h); }
};
struct CertChainTraits {
  using Type = PCCERT_CHAIN_CONTEXT;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::CertFreeCertificateChain(h); }
};

using UniqueCryptProvider = UniqueWinHandle<CryptProviderTraits>;
using UniqueCryptKey = UniqueWinHandle<CryptKeyTraits>;
using UniqueCryptHash = UniqueWinHandle<CryptHashTraits>;
using UniqueCertChain = UniqueWinHandle<CertChainTraits>;

}  // namespace gw::win32
