#pragma once
// Signatures of the model: what each file's signature holds.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/TrustApi.h"
#include "platform/model/ModelCore.h"

namespace gw::model {

// Encoded values the model's decoders understand.
Bytes ModelBytes(const std::string& text);
// The counter-signature value that decodes (any other value fails to decode).
Bytes ModelCounterSignature();
// A signingTime value holding `fileTime`.
Bytes ModelSigningTime(std::uint64_t fileTime);

struct ModelSignature {
  long trustResult = 0;           // WinVerifyTrust's answer
  bool embedded = true;           // CryptQueryObject finds a PKCS#7 signature
  std::string signerName = "Quorvale, Inc.";
  bool signerCertificateInStore = true;
  bool hasCounterSignature = true;
  bool counterSignatureDecodes = true;
  bool timeStampCertificateInStore = true;
  bool hasSigningTime = true;
  std::uint64_t signingTime = 133000000000000000ULL;  // FILETIME, UTC
  std::uint64_t timeStampNotBefore = 132000000000000000ULL;
  std::uint64_t timeStampNotAfter = 134000000000000000ULL;
  // The signer's own period; the default excludes signingTime, so checking the
  // time against the wrong certificate shows.
  std::uint64_t signerNotBefore = 133500000000000000ULL;
  std::uint64_t signerNotAfter = 135000000000000000ULL;
  // The time stamp's own checks: it stamps the signer's digest, its signature
  // verifies; and what each chain check answers (0: reaches a trusted root).
  bool timeStampOverSignerDigest = true;
  bool timeStampSignatureValid = true;
  long signerChainResult = 0;
  long timeStampChainResult = 0;
  // When set, these replace the attributes built from the flags above: the
  // signer's unauthenticated ones, and the counter-signer's authenticated ones.
  std::optional<std::vector<CryptAttribute>> unauthenticated;
  std::optional<std::vector<CryptAttribute>> counterAuthenticated;
};

class ModelTrust : public TrustApi {
 public:
  explicit ModelTrust(ModelCore& core) : core_(core) {}

  // Signatures by file path (as the program passes it, widened). A file
  // unpacked beside its final place under the final name + ".gwnew" carries
  // the signature given for the final name: it holds the same bytes.
  std::map<std::wstring, ModelSignature> signatures;
  static inline const std::wstring kStagedSuffix = L".gwnew";
  int liveHandles = 0;
  // Handles in the order they were closed: "CertFreeCertificateContext:signer",
  // "CertFreeCertificateContext:timestamp", "CertCloseStore", "CryptMsgClose".
  std::vector<std::string> released;
  // Which certificate each time-validity test was made against ("signer" or
  // "timestamp"), and the time handed in.
  std::vector<std::string> validityCertificates;
  std::vector<std::uint64_t> validityTimes;
  // Each chain check: "signer"/"timestamp", "@", the time, "/" and the purpose
  // ("code"/"timestamping").
  std::vector<std::string> chainChecks;

  long VerifyTrust(const std::wstring& path) override;
  bool QueryEmbeddedSignature(const std::wstring& path, CertStoreHandle& store, CryptMsgHandle& message) override;
  bool GetSignerInfo(const CryptMsgHandle& message, SignerInfo& signer) override;
  CertificateHandle FindSignerCertificate(const CertStoreHandle& store, const SignerInfo& signer) override;
  bool GetSimpleDisplayName(const CertificateHandle& certificate, std::string& name) override;
  bool DecodeSignerInfo(const Bytes& encoded, SignerInfo& signer) override;
  bool DecodeSigningTime(const Bytes& encoded, std::uint64_t& fileTime) override;
  long VerifyTimeValidity(std::uint64_t fileTime, const CertificateHandle& certificate) override;
  bool VerifyCounterSignature(const SignerInfo& signer, const SignerInfo& counterSigner,
                              const Bytes& encodedCounterSigner, const CertificateHandle& timeStampCertificate) override;
  long VerifyCertificateChain(const CertStoreHandle& store, const CertificateHandle& certificate,
                              std::uint64_t fileTime, ChainPurpose purpose) override;
  void CloseRaw(HandleKind kind, RawHandle raw) override;

 private:
  const ModelSignature* Find(const std::wstring& path) const;
  ModelCore& core_;
  const ModelSignature* current_ = nullptr;
};

}  // namespace gw::model
