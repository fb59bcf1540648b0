// Authenticode trust and the signature's parts, through WinTrust and
// CryptoAPI. The signer information CryptoAPI hands out lives in LocalAlloc'ed
// buffers; it is copied into SignerInfo and the buffer freed before returning.
#include "platform/win32/WinApi.h"

#include <wincrypt.h>
#include <wintrust.h>

#include <vector>

#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinHandle.h"

namespace gw {

namespace {

using win32::FromRaw;
using win32::ToRaw;
using win32::UniqueLocalMemory;

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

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
