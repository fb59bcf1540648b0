#pragma once
// Authenticode trust and the signature's parts (WinTrust and CryptoAPI).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Handle.h"

namespace gw {

using Bytes = std::vector<std::uint8_t>;

struct CryptAttribute {
  std::string objectId;     // dotted text, compared exactly
  std::vector<Bytes> values;  // encoded values
};

// The parts of a CMSG_SIGNER_INFO the check reads.
struct SignerInfo {
  Bytes issuer;        // encoded issuer name
  Bytes serialNumber;  // as CryptoAPI stores it
  std::string digestAlgorithm;  // dotted identifier of the hash
  Bytes encryptedDigest;        // the signature value, as encoded (big-endian)
  std::vector<CryptAttribute> authenticated;
  std::vector<CryptAttribute> unauthenticated;
};

// What a certificate chain must be good for.
enum class ChainPurpose { CodeSigning, TimeStamping };

class TrustApi : public HandleCloser {
 public:
  virtual ~TrustApi() = default;
  // WinVerifyTrust(NULL, WINTRUST_ACTION_GENERIC_VERIFY_V2, file, no UI, no
  // revocation, WTD_SAFER_FLAG, no state kept); 0 means trusted.
  virtual long VerifyTrust(const std::wstring& path) = 0;
  // CryptQueryObject of the embedded PKCS#7 signature.
  virtual bool QueryEmbeddedSignature(const std::wstring& path, CertStoreHandle& store, CryptMsgHandle& message) = 0;
  // CryptMsgGetParam(CMSG_SIGNER_INFO_PARAM, 0): size query, then the data.
  virtual bool GetSignerInfo(const CryptMsgHandle& message, SignerInfo& signer) = 0;
  // CertFindCertificateInStore(CERT_FIND_SUBJECT_CERT) by issuer and serial.
  virtual CertificateHandle FindSignerCertificate(const CertStoreHandle& store, const SignerInfo& signer) = 0;
  // CertGetNameStringA(CERT_NAME_SIMPLE_DISPLAY_TYPE), at most 255 characters.
  virtual bool GetSimpleDisplayName(const CertificateHandle& certificate, std::string& name) = 0;
  // CryptDecodeObject(PKCS7_SIGNER_INFO) of a counter-signature value.
  virtual bool DecodeSignerInfo(const Bytes& encoded, SignerInfo& signer) = 0;
  // CryptDecodeObject(szOID_RSA_signingTime) into a FILETIME (100 ns since 1601, UTC).
  virtual bool DecodeSigningTime(const Bytes& encoded, std::uint64_t& fileTime) = 0;
  // CertVerifyTimeValidity against the certificate's NotBefore/NotAfter: -1, 0 or 1.
  virtual long VerifyTimeValidity(std::uint64_t fileTime, const CertificateHandle& certificate) = 0;
  // The counter-signature (decoded as counterSigner, encoded as given) vouches
  // for this signer: its messageDigest is the hash of the signer's encrypted
  // digest, and its signature over its authenticated attributes verifies with
  // the time-stamping certificate's public key.
  virtual bool VerifyCounterSignature(const SignerInfo& signer, const SignerInfo& counterSigner,
                                      const Bytes& encodedCounterSigner, const CertificateHandle& timeStampCertificate) = 0;
  // CertGetCertificateChain at fileTime (UTC), with the signature's own store
  // for intermediates and the purpose's extended key usage required, then
  // CertVerifyCertificateChainPolicy (Authenticode for code signing, base for
  // time stamping). 0 when the chain reaches a trusted root with no error on
  // any element; otherwise the policy's or the chain's error.
  virtual long VerifyCertificateChain(const CertStoreHandle& store, const CertificateHandle& certificate,
                                      std::uint64_t fileTime, ChainPurpose purpose) = 0;
};

}  // namespace gw
