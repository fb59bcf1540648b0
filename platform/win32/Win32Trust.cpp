// Authenticode trust and the signature's parts, through WinTrust and
// CryptoAPI. The signer information CryptoAPI hands out lives in LocalAlloc'ed
// buffers; it is copied into SignerInfo and the buffer freed before returning.
#include "platform/win32/WinApi.h"

#include <wincrypt.h>
#include <wintrust.h>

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
using win32::UniqueCryptHash;
using win32::UniqueCryptKey;
using win32::UniqueCryptProvider;
using win32::UniqueLocalMemory;

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr const char* kMessageDigestOid = "1.2.840.113549.1.9.4";  // szOID_RSA_messageDigest
// A chain CertGetCertificateChain could not build, or one with an error on an
// element that the policy let pass.
constexpr long kChainRefused = static_cast<long>(0x800B010A);  // CERT_E_CHAINING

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

// Hashes a time stamp may use; anything weaker or unknown is refused.
bool IsAcceptedHash(ALG_ID algorithm) {
  return algorithm == CALG_SHA1 || algorithm == CALG_SHA_256 || algorithm == CALG_SHA_384 ||
         algorithm == CALG_SHA_512;
}

bool Hash(HCRYPTPROV provider, ALG_ID algorithm, const Bytes& data, UniqueCryptHash& hash) {
  return ::CryptCreateHash(provider, algorithm, 0, 0, hash.put()) &&
         ::CryptHashData(hash.get(), data.data(), static_cast<DWORD>(data.size()), 0);
}

bool HashValue(HCRYPTPROV provider, ALG_ID algorithm, const Bytes& data, Bytes& value) {
  UniqueCryptHash hash;
  if (!Hash(provider, algorithm, data, hash)) return false;
  DWORD size = 0;
  if (!::CryptGetHashParam(hash.get(), HP_HASHVAL, nullptr, &size, 0) || size == 0) return false;
  value.assign(size, 0);
  return ::CryptGetHashParam(hash.get(), HP_HASHVAL, value.data(), &size, 0) && size == value.size();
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
  // both.
  bool VerifyCounterSignature(const SignerInfo& signer, const SignerInfo& counterSigner,
                              const Bytes& encodedCounterSigner, const CertificateHandle& timeStampCertificate) override {
    const ALG_ID algorithm = ::CertOIDToAlgId(counterSigner.digestAlgorithm.c_str());
    if (!IsAcceptedHash(algorithm) || !timeStampCertificate) return false;
    UniqueCryptProvider provider;
    if (!::CryptAcquireContextW(provider.put(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return false;

    // Made for this signature: it stamps the hash of the signer's signature value.
    Bytes stamped, expected;
    if (!MessageDigest(counterSigner, stamped)) return false;
    if (!HashValue(provider.get(), algorithm, signer.encryptedDigest, expected) || stamped != expected) return false;

    // Made by the time-stamping certificate's key.
    Bytes signedAttributes;
    if (!SignedAttributesEncoding(encodedCounterSigner, signedAttributes)) return false;
    PCCERT_CONTEXT certificate = FromRaw<PCCERT_CONTEXT>(timeStampCertificate.get());
    UniqueCryptKey key;
    if (!::CryptImportPublicKeyInfo(provider.get(), X509_ASN_ENCODING, &certificate->pCertInfo->SubjectPublicKeyInfo,
                                    key.put())) {
      return false;
    }
    UniqueCryptHash hash;
    if (!Hash(provider.get(), algorithm, signedAttributes, hash)) return false;
    // CryptVerifySignature takes the value in little-endian order.
    Bytes signature(counterSigner.encryptedDigest.rbegin(), counterSigner.encryptedDigest.rend());
    if (signature.empty()) return false;
    return ::CryptVerifySignatureW(hash.get(), signature.data(), static_cast<DWORD>(signature.size()), key.get(),
                                   nullptr, 0) != FALSE;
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
    // Wine has no time-stamping policy (CERT_CHAIN_POLICY_AUTHENTICODE_TS
    // fails there); the base policy with the usage required above checks
    // the same.
    CERT_CHAIN_POLICY_PARA policyPara = {};
    policyPara.cbSize = sizeof policyPara;
    CERT_CHAIN_POLICY_STATUS status = {};
    status.cbSize = sizeof status;
    if (!::CertVerifyCertificateChainPolicy(codeSigning ? CERT_CHAIN_POLICY_AUTHENTICODE : CERT_CHAIN_POLICY_BASE,
                                            chain.get(), &policyPara, &status)) {
      return kChainRefused;
    }
    if (status.dwError != 0) return static_cast<long>(status.dwError);
    // No error on any element either, whatever the policy thought of it:
    // Wine's policies pass a chain that ends in a certificate nobody issued
    // (CERT_TRUST_IS_PARTIAL_CHAIN).
    if (chain.get()->TrustStatus.dwErrorStatus != CERT_TRUST_NO_ERROR) return kChainRefused;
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

std::wstring Win32AnsiToWide(const std::string& text) {
  // Length plus terminator, as the callers' fixed buffers were filled.
  const int count = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()) + 1, nullptr, 0);
  if (count <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()) + 1, &wide[0], count);
  wide.resize(static_cast<std::size_t>(count) - 1);
  return wide;
}

}  // namespace gw
