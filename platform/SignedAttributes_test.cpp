/*
 * Tests the cutting of authenticated attributes out of an encoded SignerInfo. They build small
 * SignerInfo encodings by hand and check that the [0] element comes back whole with its first byte
 * turned into 0x31. They also check that every malformed or attribute-less encoding is refused.
 */
#include "platform/SignedAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A SignerInfo reduced to its shape: version, issuer-and-serial, digest
// algorithm, [0] authenticated attributes, signature algorithm, signature.
const Bytes kAttributes = {0xA0, 0x06, 0x30, 0x04, 0x06, 0x02, 0x2A, 0x03};
// Wraps the parts in an outer SEQUENCE with a one-byte length, so the content must stay under 128
// bytes. With kAttributes the content is 7 + 8 + 6 = 21 bytes, giving the header 30 15.
Bytes SignerInfoWith(const Bytes& attributes, const Bytes& tail = {0x30, 0x00, 0x04, 0x02, 0xAB, 0xCD}) {
  Bytes content = {0x02, 0x01, 0x01, 0x30, 0x00, 0x30, 0x00};
  content.insert(content.end(), attributes.begin(), attributes.end());
  content.insert(content.end(), tail.begin(), tail.end());
  Bytes encoded = {0x30, static_cast<std::uint8_t>(content.size())};
  encoded.insert(encoded.end(), content.begin(), content.end());
  return encoded;
}

TEST(SignedAttributes, CutsTheAttributesAndTagsThemAsASet) {
  Bytes signedForm;
  ASSERT_TRUE(SignedAttributesEncoding(SignerInfoWith(kAttributes), signedForm));
  // Only the tag changes; the length byte 0x06 and the contents are copied unchanged.
  EXPECT_EQ((Bytes{0x31, 0x06, 0x30, 0x04, 0x06, 0x02, 0x2A, 0x03}), signedForm);

  // Long-form lengths, as real signer information has them.
  Bytes content(200, 0x00);
  Bytes longAttributes = {0xA0, 0x81, 0xC8};
  longAttributes.insert(longAttributes.end(), content.begin(), content.end());
  // The outer length is 0xD8 = 216: 7 bytes before the attributes, 203 for the attributes (3-byte
  // header plus 200), and 6 after.
  Bytes encoded = {0x30, 0x81, 0xD8, 0x02, 0x01, 0x01, 0x30, 0x00, 0x30, 0x00};
  encoded.insert(encoded.end(), longAttributes.begin(), longAttributes.end());
  encoded.insert(encoded.end(), {0x30, 0x00, 0x04, 0x02, 0xAB, 0xCD});
  ASSERT_EQ(0xD8u + 3u, encoded.size());
  ASSERT_TRUE(SignedAttributesEncoding(encoded, signedForm));
  // The cut covers the three-byte header A0 81 C8 and all 200 content bytes, so the long-form
  // length bytes survive.
  ASSERT_EQ(203u, signedForm.size());
  EXPECT_EQ(0x31, signedForm[0]);
  EXPECT_EQ(0x81, signedForm[1]);
}

TEST(SignedAttributes, RefusesWhatIsNotASignerInfoWithAttributes) {
  Bytes good = SignerInfoWith(kAttributes);
  Bytes cutShort(good.begin(), good.end() - 3);
  Bytes notASequence = good;
  notASequence[0] = 0x31;
  // An inner length of 127 runs past the 21-byte outer content, so reading that element fails.
  Bytes attributesPastTheEnd = SignerInfoWith({0xA0, 0x7F, 0x30, 0x00});
  Bytes indefinite = good;
  indefinite[1] = 0x80;
  Bytes hugeLength = {0x30, 0x85, 0x01, 0x00, 0x00, 0x00, 0x00};
  // The tag byte 0xBF has all five low bits set, so the loop fails there before it can reach any
  // [0].
  Bytes multiByteTag = SignerInfoWith({0xBF, 0x81, 0x00, 0x00});
  const struct {
    const char* what;
    Bytes encoded;
  } cases[] = {
      {"empty", {}},
      {"one byte", {0x30}},
      {"no authenticated attributes", SignerInfoWith({})},
      {"only unauthenticated attributes", SignerInfoWith({0xA1, 0x02, 0x30, 0x00})},
      {"cut short", cutShort},
      {"not a sequence", notASequence},
      {"attributes longer than the signer information", attributesPastTheEnd},
      {"indefinite length", indefinite},
      {"length of five bytes", hugeLength},
      {"multi-byte tag before the attributes", multiByteTag},
  };
  for (const auto& c : cases) {
    Bytes signedForm;
    EXPECT_FALSE(SignedAttributesEncoding(c.encoded, signedForm)) << c.what;
  }
}

}  // namespace
}  // namespace gw
