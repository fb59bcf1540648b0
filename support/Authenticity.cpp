// The signature check of the unpacked service executable: the system's
// Authenticode verdict, then our own checks of the publisher and of the
// time stamp. The trust provider's verdict alone is not enough: some
// providers (Wine's) skip the chain policy for certificates signed with
// SHA-256 and never verify a time stamp's own signature. So the time stamp's
// signature, its chain and the signer's chain are verified here too, each at
// the time the time stamp vouches for.
#include "support/Authenticity.h"

#include <string>

#include "platform/Platform.h"

namespace gw {

namespace {

constexpr const char* kCounterSignatureOid = "1.2.840.113549.1.9.6";  // szOID_RSA_counterSign
constexpr const char* kSigningTimeOid = "1.2.840.113549.1.9.5";       // szOID_RSA_signingTime
constexpr std::size_t kMaxWidePath = 260;                             // MAX_PATH, terminator included

const CryptAttribute* FirstAttribute(const std::vector<CryptAttribute>& attributes, const char* objectId) {
  for (const auto& attribute : attributes) {
    if (attribute.objectId == objectId) return &attribute;
  }
  return nullptr;
}

bool HasExpectedPublisher(const std::string& name) {
  // The whole name, case-sensitive: anyone a trusted authority vouches for
  // may carry a name that merely begins with the publisher's.
  return name == kExpectedPublisher;
}

}  // namespace

int VerifyFileAuthenticity(const char* path) {
  if (path == nullptr) return 0;
  if (!Os().files.OpenForRead(path)) return 0;  // opened and closed at once

  const std::wstring widePath = AnsiToWide(path);
  if (widePath.size() + 1 > kMaxWidePath) return 0;

  TrustApi& trust = Os().trust;
  if (trust.VerifyTrust(widePath) != 0) return 0;

  // Declared so that they go in the order certificates, store, message.
  CryptMsgHandle message;
  CertStoreHandle store;
  if (!trust.QueryEmbeddedSignature(widePath, store, message)) return 0;

  SignerInfo signer;
  if (!trust.GetSignerInfo(message, signer)) return 0;

  CertificateHandle signerCertificate = trust.FindSignerCertificate(store, signer);
  if (!signerCertificate) return 0;

  std::string name;
  if (!trust.GetSimpleDisplayName(signerCertificate, name)) return 0;
  if (!HasExpectedPublisher(name)) return 0;

  // Only the first counter-signature counts; an RFC 3161 token is not one.
  const CryptAttribute* counterSignature = FirstAttribute(signer.unauthenticated, kCounterSignatureOid);
  if (counterSignature == nullptr || counterSignature->values.empty()) return 0;
  SignerInfo counterSigner;
  if (!trust.DecodeSignerInfo(counterSignature->values.front(), counterSigner)) return 0;

  CertificateHandle timeStampCertificate = trust.FindSignerCertificate(store, counterSigner);
  if (!timeStampCertificate) return 0;

  const CryptAttribute* signingTime = FirstAttribute(counterSigner.authenticated, kSigningTimeOid);
  if (signingTime == nullptr || signingTime->values.empty()) return 0;
  std::uint64_t fileTime = 0;
  if (!trust.DecodeSigningTime(signingTime->values.front(), fileTime)) return 0;

  // The time only counts once the time stamp is proven to be made by a
  // trusted time-stamping authority for this very signature.
  if (!trust.VerifyCounterSignature(signer, counterSigner, counterSignature->values.front(), timeStampCertificate)) {
    return 0;
  }
  if (trust.VerifyCertificateChain(store, timeStampCertificate, fileTime, ChainPurpose::TimeStamping) != 0) return 0;
  if (trust.VerifyCertificateChain(store, signerCertificate, fileTime, ChainPurpose::CodeSigning) != 0) return 0;

  // Both the signing time and the certificate's bounds are UTC.
  return trust.VerifyTimeValidity(fileTime, timeStampCertificate) == 0 ? 1 : 0;
}

}  // namespace gw
