// Authenticode trust and the signature's parts, through WinTrust and
// CryptoAPI. The signer information CryptoAPI hands out lives in LocalAlloc'ed
// buffers; it is copied into SignerInfo and the buffer freed before returning.
#include "platform/win32/WinApi.h"

#include <wincrypt.h>
#include <wintrust.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/SignedAttributes.h"
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinCryptHandle.h"
#include "platform/win32/WinHandle.h"

namespace gw {

namespace {

using win32::FromRaw;
using win32::ToRaw;
using win32::UniqueCertChain;
using win32::UniqueLocalMemory;

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr const char* kMessageDigestOid = "1.2.840.113549.1.9.4";  // szOID_RSA_messageDigest
// A chain CertGetCertificateChain could not build, or one with an error bit
// of kUntrustedChainBits that the policy let pass.
constexpr long kChainRefused = static_cast<long>(0x800B010A);  // CERT_E_CHAINING

// Chain error bits that mean the chain does not prove that a trusted root
// vouches for the certificate, for this purpose, at the time stamp's time.
constexpr DWORD kUntrustedChainBits =
    CERT_TRUST_IS_NOT_TIME_VALID |  // outside its validity at that time
    CERT_TRUST_IS_REVOKED | CERT_TRUST_IS_NOT_SIGNATURE_VALID |
    CERT_TRUST_IS_NOT_VALID_FOR_USAGE |  // not made for code signing / time stamping
    CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_CYCLIC | CERT_TRUST_INVALID_EXTENSION |
    CERT_TRUST_INVALID_POLICY_CONSTRAINTS |
    CERT_TRUST_INVALID_BASIC_CONSTRAINTS |  // issued by a certificate that is no CA
    CERT_TRUST_INVALID_NAME_CONSTRAINTS |
    CERT_TRUST_HAS_NOT_PERMITTED_NAME_CONSTRAINT |  // a name its issuer may not vouch for
    CERT_TRUST_HAS_EXCLUDED_NAME_CONSTRAINT |
    CERT_TRUST_IS_PARTIAL_CHAIN |  // ends in a certificate nobody issued
    CERT_TRUST_CTL_IS_NOT_SIGNATURE_VALID | CERT_TRUST_CTL_IS_NOT_VALID_FOR_USAGE |
    CERT_TRUST_IS_EXPLICIT_DISTRUST |  // a certificate the machine distrusts
    CERT_TRUST_HAS_NOT_SUPPORTED_CRITICAL_EXT;  // a critical extension nobody understood
// Everything else is let through, as Windows' own verification of a signed
// file does: a validity period that does not nest in its issuer's
// (CERT_TRUST_IS_NOT_TIME_NESTED; each period is checked at the time itself),
// revocation not known or offline (revocation is not checked, as in the
// trust verification), a name constraint of a form the chain engine cannot
// evaluate (HAS_NOT_SUPPORTED/HAS_NOT_DEFINED_NAME_CONSTRAINT; a name that
// breaks one is refused above), an out-of-date trust list
// (CTL_IS_NOT_TIME_VALID), no issuance policy (none is asked for), and a
// weak signature flag (HAS_WEAK_SIGNATURE: SHA-1 certificate signatures of
// time-stamping authorities are accepted; a signature that does not verify is
// refused above). The policies are told the same.
constexpr DWORD kToleratedByPolicy = CERT_CHAIN_POLICY_IGNORE_NOT_TIME_NESTED_FLAG |
                                     CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS |
                                     CERT_CHAIN_POLICY_IGNORE_CTL_NOT_TIME_VALID_FLAG;

// WINTRUST_ACTION_GENERIC_VERIFY_V2
const GUID kGenericVerifyV2 = {0x00AAC56B, 0xCD44, 0x11D0, {0x8C, 0xC2, 0x00, 0xC0, 0x4F, 0xC2, 0x95, 0xEE}};

Bytes FromBlob(const CRYPT_INTEGER_BLOB& blob) {
  return blob.cbData == 0 ? Bytes() : Bytes(blob.pbData, blob.pbData + blob.cbData);
}

std::vector<CryptAttribute> FromAttributes(const CRYPT_ATTRIBUTES& attributes) {
  std::vector<CryptAttribute> copied;
  for (DWORD i = 0; i < attributes.cAttr; ++i) {
    const CRYPT_ATTRIBUTE& attribute = attributes.rgAttr[i];
    CryptAttribute& item = copied.emplace_back();
    item.objectId = attribute.pszObjId != nullptr ? attribute.pszObjId : "";
    for (DWORD v = 0; v < attribute.cValue; ++v) item.values.push_back(FromBlob(attribute.rgValue[v]));
  }
  return copied;
}

void CopySignerInfo(const CMSG_SIGNER_INFO& info, SignerInfo& signer) {
  signer.issuer = FromBlob(info.Issuer);
  signer.serialNumber = FromBlob(info.SerialNumber);
  signer.digestAlgorithm = info.HashAlgorithm.pszObjId != nullptr ? info.HashAlgorithm.pszObjId : "";
  signer.encryptedDigest = FromBlob(info.EncryptedHash);  // as encoded
  signer.authenticated = FromAttributes(info.AuthAttrs);
  signer.unauthenticated = FromAttributes(info.UnauthAttrs);
}

FILETIME ToFileTime(std::uint64_t value) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(value);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return time;
}

std::uint64_t FromFileTime(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The hashes a time stamp may use, and the signature algorithm each makes
// with an RSA or an elliptic-curve key. MD5 and anything unknown are refused:
// a collision in the hash would let a time stamp made for one signature
// vouch for another.
struct TimeStampHash {
  const char* objectId;
  const wchar_t* cngName;
  const char* withRsa;
  const char* withEcdsa;
};
constexpr TimeStampHash kTimeStampHashes[] = {
    {"1.3.14.3.2.26", L"SHA1", "1.2.840.113549.1.1.5", "1.2.840.10045.4.1"},
    {"2.16.840.1.101.3.4.2.1", L"SHA256", "1.2.840.113549.1.1.11", "1.2.840.10045.4.3.2"},
    {"2.16.840.1.101.3.4.2.2", L"SHA384", "1.2.840.113549.1.1.12", "1.2.840.10045.4.3.3"},
    {"2.16.840.1.101.3.4.2.3", L"SHA512", "1.2.840.113549.1.1.13", "1.2.840.10045.4.3.4"},
};
constexpr const char* kRsaKeyOid = "1.2.840.113549.1.1.1";  // szOID_RSA_RSA
constexpr const char* kEcKeyOid = "1.2.840.10045.2.1";      // szOID_ECC_PUBLIC_KEY

const TimeStampHash* FindTimeStampHash(const std::string& objectId) {
  for (const auto& hash : kTimeStampHashes) {
    if (objectId == hash.objectId) return &hash;
  }
  return nullptr;
}

bool HashValue(const TimeStampHash& hash, const Bytes& data, Bytes& value) {
  DWORD size = 0;
  if (!::CryptHashCertificate2(hash.cngName, 0, nullptr, data.data(), static_cast<DWORD>(data.size()), nullptr,
                               &size) ||
      size == 0) {
    return false;
  }
  value.assign(size, 0);
  return ::CryptHashCertificate2(hash.cngName, 0, nullptr, data.data(), static_cast<DWORD>(data.size()), value.data(),
                                 &size) &&
         size == value.size();
}

// --- DER, just enough to wrap a signature the way a certificate carries it ---

void AppendLength(Bytes& out, std::size_t length) {
  if (length < 0x80) {
    out.push_back(static_cast<std::uint8_t>(length));
    return;
  }
  Bytes digits;
  for (; length != 0; length >>= 8) digits.insert(digits.begin(), static_cast<std::uint8_t>(length));
  out.push_back(static_cast<std::uint8_t>(0x80 | digits.size()));
  out.insert(out.end(), digits.begin(), digits.end());
}

Bytes Element(std::uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  AppendLength(out, content.size());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

void AppendBase128(Bytes& out, unsigned long value) {
  Bytes digits{static_cast<std::uint8_t>(value & 0x7F)};
  for (value >>= 7; value != 0; value >>= 7) digits.insert(digits.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  out.insert(out.end(), digits.begin(), digits.end());
}

// One of our own dotted identifiers (two arcs or more).
Bytes ObjectIdentifier(const char* dotted) {
  std::vector<unsigned long> arcs;
  for (const char* at = dotted; *at != '\0';) {
    char* end = nullptr;
    arcs.push_back(std::strtoul(at, &end, 10));
    at = *end == '.' ? end + 1 : end;
  }
  Bytes content;
  AppendBase128(content, arcs.at(0) * 40 + arcs.at(1));
  for (std::size_t i = 2; i < arcs.size(); ++i) AppendBase128(content, arcs[i]);
  return Element(0x06, content);
}

// SEQUENCE { signed bytes, AlgorithmIdentifier, BIT STRING signature }: the
// form CryptVerifyCertificateSignatureEx verifies for a certificate, so the
// system picks the key's own provider (CNG for elliptic curves) itself.
Bytes SignedContent(const Bytes& toBeSigned, const char* signatureAlgorithm, bool rsa, const Bytes& signature) {
  Bytes algorithm = ObjectIdentifier(signatureAlgorithm);
  if (rsa) algorithm.insert(algorithm.end(), {0x05, 0x00});  // NULL parameters
  Bytes bits{0x00};                                         // no unused bits
  bits.insert(bits.end(), signature.begin(), signature.end());
  Bytes content = toBeSigned;
  const Bytes wrappedAlgorithm = Element(0x30, algorithm);
  const Bytes wrappedBits = Element(0x03, bits);
  content.insert(content.end(), wrappedAlgorithm.begin(), wrappedAlgorithm.end());
  content.insert(content.end(), wrappedBits.begin(), wrappedBits.end());
  return Element(0x30, content);
}

// The first messageDigest attribute's octets.
bool MessageDigest(const SignerInfo& signer, Bytes& digest) {
  for (const auto& attribute : signer.authenticated) {
    if (attribute.objectId != kMessageDigestOid) continue;
    if (attribute.values.size() != 1) return false;
    const Bytes& encoded = attribute.values.front();
    DWORD size = 0;
    if (!::CryptDecodeObject(kEncoding, X509_OCTET_STRING, encoded.data(), static_cast<DWORD>(encoded.size()), 0,
                             nullptr, &size) ||
        size == 0) {
      return false;
    }
    std::vector<std::uint8_t> buffer(size);
    if (!::CryptDecodeObject(kEncoding, X509_OCTET_STRING, encoded.data(), static_cast<DWORD>(encoded.size()), 0,
                             buffer.data(), &size)) {
      return false;
    }
    digest = FromBlob(*reinterpret_cast<const CRYPT_DATA_BLOB*>(buffer.data()));
    return true;
  }
  return false;
}

class Win32Trust final : public TrustApi {
 public:
  long VerifyTrust(const std::wstring& path) override {
    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();
    file.hFile = nullptr;
    file.pgKnownSubject = nullptr;

    WINTRUST_DATA data = {};
    data.cbStruct = sizeof data;
    data.pPolicyCallbackData = nullptr;
    data.pSIPClientData = nullptr;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = 0;  // WTD_STATEACTION_IGNORE: no state left open
    data.hWVTStateData = nullptr;
    data.pwszURLReference = nullptr;
    data.dwProvFlags = WTD_SAFER_FLAG;
    data.dwUIContext = 0;

    GUID action = kGenericVerifyV2;
    return ::WinVerifyTrust(nullptr, &action, &data);
  }

  bool QueryEmbeddedSignature(const std::wstring& path, CertStoreHandle& store, CryptMsgHandle& message) override {
    DWORD encoding = 0, contentType = 0, formatType = 0;
    HCERTSTORE rawStore = nullptr;
    HCRYPTMSG rawMessage = nullptr;
    if (!::CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                            CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, &rawStore,
                            &rawMessage, nullptr)) {
      return false;
    }
    store = CertStoreHandle(ToRaw(rawStore), this);
    message = CryptMsgHandle(ToRaw(rawMessage), this);
    return store && message;
  }

  bool GetSignerInfo(const CryptMsgHandle& message, SignerInfo& signer) override {
    HCRYPTMSG raw = FromRaw<HCRYPTMSG>(message.get());
    DWORD size = 0;
    if (!::CryptMsgGetParam(raw, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) || size == 0) return false;
    UniqueLocalMemory buffer(::LocalAlloc(LPTR, size));
    if (!buffer) return false;
    if (!::CryptMsgGetParam(raw, CMSG_SIGNER_INFO_PARAM, 0, buffer.get(), &size)) return false;
    CopySignerInfo(*static_cast<const CMSG_SIGNER_INFO*>(buffer.get()), signer);
    return true;
  }

  CertificateHandle FindSignerCertificate(const CertStoreHandle& store, const SignerInfo& signer) override {
    // CERT_INFO wants writable blobs.
    Bytes issuer = signer.issuer;
    Bytes serial = signer.serialNumber;
    CERT_INFO wanted = {};
    wanted.Issuer.cbData = static_cast<DWORD>(issuer.size());
    wanted.Issuer.pbData = issuer.data();
    wanted.SerialNumber.cbData = static_cast<DWORD>(serial.size());
    wanted.SerialNumber.pbData = serial.data();
    PCCERT_CONTEXT found = ::CertFindCertificateInStore(FromRaw<HCERTSTORE>(store.get()), kEncoding, 0,
                                                        CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
    return CertificateHandle(ToRaw(found), this);
  }

  bool GetSimpleDisplayName(const CertificateHandle& certificate, std::string& name) override {
    char text[256] = {};
    if (!::CertGetNameStringA(FromRaw<PCCERT_CONTEXT>(certificate.get()), CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr,
                              text, sizeof text)) {
      return false;
    }
    text[sizeof text - 1] = '\0';
    name = text;
    return true;
  }

  bool DecodeSignerInfo(const Bytes& encoded, SignerInfo& signer) override {
    DWORD size = 0;
    if (!::CryptDecodeObject(kEncoding, PKCS7_SIGNER_INFO, encoded.data(), static_cast<DWORD>(encoded.size()), 0,
                             nullptr, &size) ||
        size == 0) {
      return false;
    }
    UniqueLocalMemory buffer(::LocalAlloc(LPTR, size));
    if (!buffer) return false;
    if (!::CryptDecodeObject(kEncoding, PKCS7_SIGNER_INFO, encoded.data(), static_cast<DWORD>(encoded.size()), 0,
                             buffer.get(), &size)) {
      return false;
    }
    CopySignerInfo(*static_cast<const CMSG_SIGNER_INFO*>(buffer.get()), signer);
    return true;
  }

  bool DecodeSigningTime(const Bytes& encoded, std::uint64_t& fileTime) override {
    FILETIME decoded = {};
    DWORD size = sizeof decoded;
    if (!::CryptDecodeObject(kEncoding, szOID_RSA_signingTime, encoded.data(), static_cast<DWORD>(encoded.size()), 0,
                             &decoded, &size)) {
      return false;
    }
    // Through the calendar and back; both stay in UTC.
    SYSTEMTIME calendar;
    FILETIME again;
    if (!::FileTimeToSystemTime(&decoded, &calendar) || !::SystemTimeToFileTime(&calendar, &again)) return false;
    fileTime = FromFileTime(again);
    return true;
  }

  long VerifyTimeValidity(std::uint64_t fileTime, const CertificateHandle& certificate) override {
    FILETIME time = ToFileTime(fileTime);
    return ::CertVerifyTimeValidity(&time, FromRaw<PCCERT_CONTEXT>(certificate.get())->pCertInfo);
  }

  // By hand: CryptMsgVerifyCountersignatureEncoded(Ex) is a stub in Wine that
  // always fails, so one path made of calls both systems implement serves
  // both. The key is never imported into a provider of our choosing: the
  // system verifies with whatever the certificate's key needs (RSA or ECDSA).
  bool VerifyCounterSignature(const SignerInfo& signer, const SignerInfo& counterSigner,
                              const Bytes& encodedCounterSigner, const CertificateHandle& timeStampCertificate) override {
    const TimeStampHash* hash = FindTimeStampHash(counterSigner.digestAlgorithm);
    if (hash == nullptr || !timeStampCertificate || counterSigner.encryptedDigest.empty()) return false;

    // Made for this signature: it stamps the hash of the signer's signature value.
    Bytes stamped, expected;
    if (!MessageDigest(counterSigner, stamped)) return false;
    if (!HashValue(*hash, signer.encryptedDigest, expected) || stamped != expected) return false;

    // Made by the time-stamping certificate's key.
    Bytes signedAttributes;
    if (!SignedAttributesEncoding(encodedCounterSigner, signedAttributes)) return false;
    PCCERT_CONTEXT certificate = FromRaw<PCCERT_CONTEXT>(timeStampCertificate.get());
    const char* keyAlgorithm = certificate->pCertInfo->SubjectPublicKeyInfo.Algorithm.pszObjId;
    if (keyAlgorithm == nullptr) return false;
    const bool rsa = std::string(keyAlgorithm) == kRsaKeyOid;
    if (!rsa && std::string(keyAlgorithm) != kEcKeyOid) return false;
    Bytes content = SignedContent(signedAttributes, rsa ? hash->withRsa : hash->withEcdsa, rsa,
                                  counterSigner.encryptedDigest);
    CRYPT_DATA_BLOB subject = {static_cast<DWORD>(content.size()), content.data()};
    return ::CryptVerifyCertificateSignatureEx(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_BLOB, &subject,
                                               CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                                               const_cast<CERT_CONTEXT*>(certificate), 0, nullptr) != FALSE;
  }

  long VerifyCertificateChain(const CertStoreHandle& store, const CertificateHandle& certificate,
                              std::uint64_t fileTime, ChainPurpose purpose) override {
    if (!certificate) return kChainRefused;
    const bool codeSigning = purpose == ChainPurpose::CodeSigning;
    char codeSigningUsage[] = szOID_PKIX_KP_CODE_SIGNING;
    char timeStampingUsage[] = szOID_PKIX_KP_TIMESTAMP_SIGNING;
    LPSTR usage = codeSigning ? codeSigningUsage : timeStampingUsage;
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = &usage;
    FILETIME time = ToFileTime(fileTime);
    UniqueCertChain chain;
    if (!::CertGetCertificateChain(nullptr, FromRaw<PCCERT_CONTEXT>(certificate.get()), &time,
                                   FromRaw<HCERTSTORE>(store.get()), &para, 0, nullptr, chain.put())) {
      return kChainRefused;
    }
    // The policy Windows itself applies to each part of an Authenticode
    // signature. Wine has no time-stamping policy
    // (CERT_CHAIN_POLICY_AUTHENTICODE_TS fails there); the base policy with
    // the usage required above checks the same.
    CERT_CHAIN_POLICY_PARA policyPara = {};
    policyPara.cbSize = sizeof policyPara;
    policyPara.dwFlags = kToleratedByPolicy;
    CERT_CHAIN_POLICY_STATUS status = {};
    status.cbSize = sizeof status;
    bool applied = false;
    if (codeSigning) {
      applied = ::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE, chain.get(), &policyPara, &status);
    } else {
      applied = ::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE_TS, chain.get(), &policyPara, &status);
      if (!applied) {
        status = {};
        status.cbSize = sizeof status;
        applied = ::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_BASE, chain.get(), &policyPara, &status);
      }
    }
    if (!applied) return kChainRefused;
    if (status.dwError != 0) return static_cast<long>(status.dwError);
    // The chain's own error bits, whatever the policy thought of them: Wine's
    // policies pass a chain that ends in a certificate nobody issued, or one
    // issued by a certificate that is no CA. Only the bits that mean the
    // chain does not prove trust are refused.
    if ((chain.get()->TrustStatus.dwErrorStatus & kUntrustedChainBits) != 0) return kChainRefused;
    return 0;
  }

  void CloseRaw(HandleKind kind, RawHandle raw) override {
    switch (kind) {
      case HandleKind::Certificate:
        ::CertFreeCertificateContext(FromRaw<PCCERT_CONTEXT>(raw));
        break;
      case HandleKind::CertStore:
        ::CertCloseStore(FromRaw<HCERTSTORE>(raw), 0);
        break;
      case HandleKind::CryptMsg:
        ::CryptMsgClose(FromRaw<HCRYPTMSG>(raw));
        break;
      default:
        break;
    }
  }
};

}  // namespace

TrustApi& Win32TrustApi() {
  static Win32Trust trust;
  return trust;
}

}  // namespace gw
