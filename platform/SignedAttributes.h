#pragma once
// The bytes a PKCS#7 signer's signature covers when it has authenticated
// attributes: their DER encoding as a SET OF (tag 0x31), although the
// SignerInfo stores them under the context tag [0] (0xA0). CryptoAPI hands out
// the attributes only decoded, and encoding them again need not give the
// bytes that were signed, so they are cut from the encoded SignerInfo.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gw {

namespace der {

// One element: where its contents start and how long they are. Definite
// lengths of up to four bytes only; tags of one byte only.
struct Element {
  std::uint8_t tag = 0;
  std::size_t headerSize = 0;
  std::size_t contentSize = 0;
  std::size_t Size() const { return headerSize + contentSize; }
};

inline bool ReadElement(const std::uint8_t* data, std::size_t available, Element& element) {
  if (available < 2) return false;
  element.tag = data[0];
  if ((element.tag & 0x1F) == 0x1F) return false;  // multi-byte tag
  std::size_t length = data[1];
  std::size_t header = 2;
  if (length & 0x80) {
    const std::size_t count = length & 0x7F;
    if (count == 0 || count > 4 || available < 2 + count) return false;  // indefinite or too long
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | data[2 + i];
    header += count;
  }
  if (length > available - header) return false;
  element.headerSize = header;
  element.contentSize = length;
  return true;
}

}  // namespace der

// The signed form of the authenticated attributes of an encoded SignerInfo;
// false when the encoding is not a SignerInfo with authenticated attributes.
inline bool SignedAttributesEncoding(const std::vector<std::uint8_t>& signerInfo, std::vector<std::uint8_t>& signedForm) {
  der::Element outer;
  if (!der::ReadElement(signerInfo.data(), signerInfo.size(), outer) || outer.tag != 0x30) return false;
  std::size_t at = outer.headerSize;
  const std::size_t end = outer.Size();
  while (at < end) {
    der::Element item;
    if (!der::ReadElement(signerInfo.data() + at, end - at, item)) return false;
    if (item.tag == 0xA0) {
      signedForm.assign(signerInfo.begin() + static_cast<std::ptrdiff_t>(at),
                        signerInfo.begin() + static_cast<std::ptrdiff_t>(at + item.Size()));
      signedForm[0] = 0x31;
      return true;
    }
    at += item.Size();
  }
  return false;
}

}  // namespace gw
