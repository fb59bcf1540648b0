/*
 * Stands in for the Windows signature-checking calls, answering each from a per-path
 * ModelSignature table and recording what the program asked. QueryEmbeddedSignature picks the
 * record that later calls read through current_, so it must come first. The signer,
 * counter-signer, certificate, time and chain calls then pass tagged byte strings and small handle
 * numbers that only this model's own calls accept. ShouldFail on the shared core can make a single
 * call fail, and the counters and logs let a test check afterwards which certificates, times and
 * purposes were used and which handles were closed.
 */
#include "platform/model/ModelTrust.h"

#include <cstring>
#include <string>

namespace gw::model {

// The model encodes a signature's parts as tagged byte strings: the issuer
// and serial tell whose certificate is meant ("signer"/1 or "timestamp"/2).
namespace {
constexpr long kTrustNoSignature = static_cast<long>(0x800B0100);
// Raw handle numbers; each call checks the number it is given, so a handle of the wrong kind is
// refused.
constexpr RawHandle kStore = 1;
constexpr RawHandle kMessage = 2;
constexpr RawHandle kSignerCertificate = 3;
constexpr RawHandle kTimeStampCertificate = 4;
// Prefix of an encoded signing time; the eight bytes of the FILETIME follow it.
const char kTimeTag[] = "time:";
constexpr long kChainUntrustedRoot = static_cast<long>(0x800B0109);  // CERT_E_UNTRUSTEDROOT
constexpr long kChainWrongUsage = static_cast<long>(0x800B0110);     // CERT_E_WRONG_USAGE
}  // namespace

// Copies the characters byte for byte with no terminator, so ModelBytes("1") is one byte long.
Bytes ModelBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes ModelCounterSignature() { return ModelBytes("countersignature"); }

// The result is the five tag bytes, then the eight bytes of fileTime in the machine's own order,
// 13 in all, which is exactly the shape DecodeSigningTime accepts.
Bytes ModelSigningTime(std::uint64_t fileTime) {
  Bytes encoded = ModelBytes(kTimeTag);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&fileTime);
  encoded.insert(encoded.end(), bytes, bytes + sizeof fileTime);
  return encoded;
}

// An exact match wins; otherwise a path ending in the staged suffix falls back to the record for
// its name without it, e.g. L"gwsvc.exe.gwnew" finds L"gwsvc.exe". A path that is only the suffix
// is not stripped to an empty name.
const ModelSignature* ModelTrust::Find(const std::wstring& path) const {
  auto found = signatures.find(path);
  if (found == signatures.end() && path.size() > kStagedSuffix.size() &&
      path.compare(path.size() - kStagedSuffix.size(), kStagedSuffix.size(), kStagedSuffix) == 0)
    found = signatures.find(path.substr(0, path.size() - kStagedSuffix.size()));
  return found == signatures.end() ? nullptr : &found->second;
}

// Records the call even for an unknown path, which answers kTrustNoSignature; a known path answers
// its record's trustResult.
long ModelTrust::VerifyTrust(const std::wstring& path) {
  core_.Record("WinVerifyTrust");
  const ModelSignature* found = Find(path);
  if (found == nullptr) return kTrustNoSignature;
  return found->trustResult;
}

// Sets current_, which every later call reads except VerifyTrust, DecodeSigningTime and CloseRaw;
// two handles go out, so liveHandles rises by 2.
bool ModelTrust::QueryEmbeddedSignature(const std::wstring& path, CertStoreHandle& store, CryptMsgHandle& message) {
  if (core_.ShouldFail("CryptQueryObject")) return false;
  const ModelSignature* found = Find(path);
  // A record with embedded false fails just like an unknown path.
  if (found == nullptr || !found->embedded) return false;
  current_ = found;
  store = CertStoreHandle(kStore, this);
  message = CryptMsgHandle(kMessage, this);
  liveHandles += 2;
  return true;
}

bool ModelTrust::GetSignerInfo(const CryptMsgHandle& message, SignerInfo& signer) {
  if (core_.ShouldFail("CryptMsgGetParam") || current_ == nullptr || message.get() != kMessage) return false;
  // Cleared first so that no field of an earlier signer survives.
  signer = {};
  signer.issuer = ModelBytes("signer");
  signer.serialNumber = ModelBytes("1");
  signer.digestAlgorithm = "2.16.840.1.101.3.4.2.1";
  signer.encryptedDigest = ModelBytes("signer-signature");
  // A set unauthenticated list replaces the built one outright, even when hasCounterSignature is
  // false; with neither, the list stays empty.
  if (current_->unauthenticated) {
    signer.unauthenticated = *current_->unauthenticated;
  } else if (current_->hasCounterSignature) {
    signer.unauthenticated.push_back({"1.3.6.1.4.1.311.3.3.1", {ModelBytes("rfc3161")}});
    // This value is the only one DecodeSignerInfo accepts, so the counter-signer can be decoded
    // from it.
    signer.unauthenticated.push_back({"1.2.840.113549.1.9.6", {ModelCounterSignature()}});
  }
  return true;
}

CertificateHandle ModelTrust::FindSignerCertificate(const CertStoreHandle& store, const SignerInfo& signer) {
  if (core_.ShouldFail("CertFindCertificateInStore") || current_ == nullptr || store.get() != kStore) return {};
  // The issuer and serial pair tells which certificate is wanted: signer/1 as GetSignerInfo writes
  // it, timestamp/2 as DecodeSignerInfo writes it; any other pair finds nothing.
  bool timestamp = signer.issuer == ModelBytes("timestamp") && signer.serialNumber == ModelBytes("2");
  bool own = signer.issuer == ModelBytes("signer") && signer.serialNumber == ModelBytes("1");
  if (!timestamp && !own) return {};
  // A known pair still finds nothing when its InStore flag is false; only a found certificate
  // counts toward liveHandles.
  if (timestamp ? !current_->timeStampCertificateInStore : !current_->signerCertificateInStore) return {};
  ++liveHandles;
  return CertificateHandle(timestamp ? kTimeStampCertificate : kSignerCertificate, this);
}

bool ModelTrust::GetSimpleDisplayName(const CertificateHandle& certificate, std::string& name) {
  if (core_.ShouldFail("CertGetNameStringA") || current_ == nullptr || certificate.get() != kSignerCertificate) {
    return false;
  }
  // Only the signer's certificate has a name here, and the name is cut to at most 255 characters.
  name = current_->signerName.substr(0, 255);
  return true;
}

bool ModelTrust::DecodeSignerInfo(const Bytes& encoded, SignerInfo& signer) {
  if (core_.ShouldFail("CryptDecodeObject:signer") || current_ == nullptr) return false;
  // Only the exact bytes of ModelCounterSignature decode, and only while counterSignatureDecodes
  // is set.
  if (!current_->counterSignatureDecodes || encoded != ModelCounterSignature()) return false;
  signer = {};
  signer.issuer = ModelBytes("timestamp");
  signer.serialNumber = ModelBytes("2");
  signer.digestAlgorithm = "2.16.840.1.101.3.4.2.1";
  signer.encryptedDigest = ModelBytes("timestamp-signature");
  // A set counterAuthenticated list is returned as it stands, with no attribute added.
  if (current_->counterAuthenticated) {
    signer.authenticated = *current_->counterAuthenticated;
    return true;
  }
  signer.authenticated.push_back({"1.2.840.113549.1.9.3", {ModelBytes("data")}});
  // Without hasSigningTime the list holds only the two other attributes, so the caller finds no
  // signing time.
  if (current_->hasSigningTime) {
    signer.authenticated.push_back({"1.2.840.113549.1.9.5", {ModelSigningTime(current_->signingTime)}});
  }
  signer.authenticated.push_back({"1.2.840.113549.1.9.4", {ModelBytes("digest")}});
  return true;
}

bool ModelTrust::DecodeSigningTime(const Bytes& encoded, std::uint64_t& fileTime) {
  if (core_.ShouldFail("CryptDecodeObject:time")) return false;
  // With the five-byte tag, a valid value is 13 bytes: the tag, then eight bytes copied back in
  // the same order ModelSigningTime wrote them.
  const std::size_t tag = sizeof kTimeTag - 1;
  if (encoded.size() != tag + 8 || std::memcmp(encoded.data(), kTimeTag, tag) != 0) return false;
  std::memcpy(&fileTime, encoded.data() + tag, 8);
  return true;
}

long ModelTrust::VerifyTimeValidity(std::uint64_t fileTime, const CertificateHandle& certificate) {
  core_.Record("CertVerifyTimeValidity");
  // With no queried signature this answers 1, as a time past notAfter would, and records nothing.
  if (current_ == nullptr) return 1;
  // Any certificate other than the signer's is checked against the time-stamp period. With the
  // defaults, signingTime 133000000000000000 falls inside the time stamp's period, giving 0, but
  // before the signer's notBefore of 133500000000000000, giving -1.
  bool signer = certificate.get() == kSignerCertificate;
  validityCertificates.push_back(signer ? "signer" : "timestamp");
  validityTimes.push_back(fileTime);
  std::uint64_t notBefore = signer ? current_->signerNotBefore : current_->timeStampNotBefore;
  std::uint64_t notAfter = signer ? current_->signerNotAfter : current_->timeStampNotAfter;
  // Both bounds are inclusive: a time equal to notBefore or notAfter gives 0.
  if (fileTime < notBefore) return -1;
  if (fileTime > notAfter) return 1;
  return 0;
}

bool ModelTrust::VerifyCounterSignature(const SignerInfo& signer, const SignerInfo& counterSigner,
                                        const Bytes& encodedCounterSigner,
                                        const CertificateHandle& timeStampCertificate) {
  if (core_.ShouldFail("CryptVerifySignature") || current_ == nullptr) return false;
  // Only the right parts prove anything: this signer's signature value, the
  // counter-signature as encoded, and the time-stamping certificate's key.
  if (signer.encryptedDigest != ModelBytes("signer-signature") ||
      counterSigner.encryptedDigest != ModelBytes("timestamp-signature") ||
      encodedCounterSigner != ModelCounterSignature() || timeStampCertificate.get() != kTimeStampCertificate) {
    return false;
  }
  // Once the inputs match, both flags of the record must hold: the stamp covers the signer's
  // digest, and its own signature verifies.
  return current_->timeStampOverSignerDigest && current_->timeStampSignatureValid;
}

long ModelTrust::VerifyCertificateChain(const CertStoreHandle& store, const CertificateHandle& certificate,
                                        std::uint64_t fileTime, ChainPurpose purpose) {
  // A forced failure or a missing query answers as an untrusted root and is not recorded in
  // chainChecks.
  if (core_.ShouldFail("CertGetCertificateChain") || current_ == nullptr || store.get() != kStore) {
    return kChainUntrustedRoot;
  }
  const bool signer = certificate.get() == kSignerCertificate;
  const bool codeSigning = purpose == ChainPurpose::CodeSigning;
  // For example, the time-stamp certificate checked at 133000000000000000 for time stamping
  // records "timestamp@133000000000000000/timestamping".
  chainChecks.push_back(std::string(signer ? "signer" : "timestamp") + "@" + std::to_string(fileTime) + "/" +
                        (codeSigning ? "code" : "timestamping"));
  // The signer's certificate must be checked for code signing and any other certificate for time
  // stamping; a mismatch answers wrong usage before the record's chain result is consulted.
  if (signer != codeSigning) return kChainWrongUsage;
  return signer ? current_->signerChainResult : current_->timeStampChainResult;
}

// Logs each close by kind and lowers liveHandles, which is back to 0 once every handle counted by
// QueryEmbeddedSignature and FindSignerCertificate has come through here once.
void ModelTrust::CloseRaw(HandleKind kind, RawHandle raw) {
  switch (kind) {
    case HandleKind::Certificate:
      // A certificate that is not the signer's is logged as the time stamp's.
      released.push_back(raw == kSignerCertificate ? "CertFreeCertificateContext:signer"
                                                   : "CertFreeCertificateContext:timestamp");
      break;
    case HandleKind::CertStore:
      released.push_back("CertCloseStore");
      break;
    case HandleKind::CryptMsg:
      released.push_back("CryptMsgClose");
      break;
    default:
      released.push_back("?");
      break;
  }
  --liveHandles;
}

}  // namespace gw::model
