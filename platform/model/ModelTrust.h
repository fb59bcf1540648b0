#pragma once
// Signatures of the model: what each file's signature holds.
#include <map>
#include <string>

#include "platform/TrustApi.h"
#include "platform/model/ModelCore.h"

namespace gw::model {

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
};

class ModelTrust : public TrustApi {
 public:
  explicit ModelTrust(ModelCore& core) : core_(core) {}

  // Signatures by file path (as the program passes it, widened).
  std::map<std::wstring, ModelSignature> signatures;
  int liveHandles = 0;

  long VerifyTrust(const std::wstring& path) override;
  bool QueryEmbeddedSignature(const std::wstring& path, CertStoreHandle& store, CryptMsgHandle& message) override;
  bool GetSignerInfo(const CryptMsgHandle& message, SignerInfo& signer) override;
  CertificateHandle FindSignerCertificate(const CertStoreHandle& store, const SignerInfo& signer) override;
  bool GetSimpleDisplayName(const CertificateHandle& certificate, std::string& name) override;
  bool DecodeSignerInfo(const Bytes& encoded, SignerInfo& signer) override;
  bool DecodeSigningTime(const Bytes& encoded, std::uint64_t& fileTime) override;
  long VerifyTimeValidity(std::uint64_t fileTime, const CertificateHandle& certificate) override;
  void CloseRaw(HandleKind kind, RawHandle raw) override;

 private:
  ModelCore& core_;
  const ModelSignature* current_ = nullptr;
};

}  // namespace gw::model
