#include "platform/model/ModelTrust.h"

#include <cstring>

namespace gw::model {

// The model encodes a signature's parts as tagged byte strings: the issuer
// tells whose certificate is meant ("signer" or "timestamp").
namespace {
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
constexpr long kTrustNoSignature = static_cast<long>(0x800B0100);
}  // namespace

long ModelTrust::VerifyTrust(const std::wstring& path) {
  core_.calls.push_back("WinVerifyTrust");
  auto found = signatures.find(path);
  if (found == signatures.end()) return kTrustNoSignature;
  return found->second.trustResult;
}

bool ModelTrust::QueryEmbeddedSignature(const std::wstring& path, CertStoreHandle& store, CryptMsgHandle& message) {
  if (core_.ShouldFail("CryptQueryObject")) return false;
  auto found = signatures.find(path);
  if (found == signatures.end() || !found->second.embedded) return false;
  current_ = &found->second;
  store = CertStoreHandle(1, this);
  message = CryptMsgHandle(2, this);
  liveHandles += 2;
  return true;
}

bool ModelTrust::GetSignerInfo(const CryptMsgHandle&, SignerInfo& signer) {
  if (core_.ShouldFail("CryptMsgGetParam") || current_ == nullptr) return false;
  signer = {};
  signer.issuer = Text("signer");
  signer.serialNumber = Text("1");
  if (current_->hasCounterSignature) {
    signer.unauthenticated.push_back({"1.3.6.1.4.1.311.3.3.1", {Text("rfc3161")}});
    signer.unauthenticated.push_back({"1.2.840.113549.1.9.6", {Text("countersignature")}});
  }
  return true;
}

CertificateHandle ModelTrust::FindSignerCertificate(const CertStoreHandle&, const SignerInfo& signer) {
  if (core_.ShouldFail("CertFindCertificateInStore") || current_ == nullptr) return {};
  bool timestamp = signer.issuer == Text("timestamp");
  if (timestamp ? !current_->timeStampCertificateInStore : !current_->signerCertificateInStore) return {};
  ++liveHandles;
  return CertificateHandle(timestamp ? 4 : 3, this);
}

bool ModelTrust::GetSimpleDisplayName(const CertificateHandle& certificate, std::string& name) {
  if (core_.ShouldFail("CertGetNameStringA") || current_ == nullptr || certificate.get() != 3) return false;
  name = current_->signerName.substr(0, 255);
  return true;
}

bool ModelTrust::DecodeSignerInfo(const Bytes& encoded, SignerInfo& signer) {
  if (core_.ShouldFail("CryptDecodeObject:signer") || current_ == nullptr) return false;
  if (!current_->counterSignatureDecodes || encoded != Text("countersignature")) return false;
  signer = {};
  signer.issuer = Text("timestamp");
  signer.serialNumber = Text("2");
  signer.authenticated.push_back({"1.2.840.113549.1.9.3", {Text("data")}});
  if (current_->hasSigningTime) {
    Bytes time(8);
    std::memcpy(time.data(), &current_->signingTime, 8);
    signer.authenticated.push_back({"1.2.840.113549.1.9.5", {time}});
  }
  return true;
}

bool ModelTrust::DecodeSigningTime(const Bytes& encoded, std::uint64_t& fileTime) {
  if (core_.ShouldFail("CryptDecodeObject:time") || encoded.size() != 8) return false;
  std::memcpy(&fileTime, encoded.data(), 8);
  return true;
}

long ModelTrust::VerifyTimeValidity(std::uint64_t fileTime, const CertificateHandle&) {
  if (current_ == nullptr) return 1;
  if (fileTime < current_->timeStampNotBefore) return -1;
  if (fileTime > current_->timeStampNotAfter) return 1;
  return 0;
}

void ModelTrust::CloseRaw(HandleKind, RawHandle) { --liveHandles; }

}  // namespace gw::model
