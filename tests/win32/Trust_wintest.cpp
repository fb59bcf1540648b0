// The signature check against WinTrust and CryptoAPI. The fixture files (a
// program signed in every way the check must tell apart) come from
// payloads/signing/make-fixtures.sh; tests/wine/test_authenticity.sh makes
// them, trusts their root and names their folder in GW_SIGNING_FIXTURES.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Platform.h"
#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinTestSupport.h"
#include "support/Authenticity.h"

namespace gw {
namespace {

constexpr long kTrustNoSignature = static_cast<long>(0x800B0100);
constexpr const char* kCounterSignatureOid = "1.2.840.113549.1.9.6";
constexpr const char* kSigningTimeOid = "1.2.840.113549.1.9.5";

class Win32Trust : public ::testing::Test {
 protected:
  PlatformScope platform{Win32Platform()};
  TrustApi& trust = Win32TrustApi();
};

TEST_F(Win32Trust, UnsignedProgramHasNoSignature) {
  const std::string self = wintest::ExecutablePathOfTest();
  EXPECT_EQ(kTrustNoSignature, trust.VerifyTrust(AnsiToWide(self)));
  CertStoreHandle store;
  CryptMsgHandle message;
  EXPECT_FALSE(trust.QueryEmbeddedSignature(AnsiToWide(self), store, message));
  EXPECT_FALSE(store);
  EXPECT_FALSE(message);
  EXPECT_EQ(0, VerifyFileAuthenticity(self.c_str()));
}

TEST_F(Win32Trust, MissingFileIsNotAuthentic) {
  wintest::ScratchFolder folder("trust");
  EXPECT_EQ(0, VerifyFileAuthenticity((folder.path + "\\missing.exe").c_str()));
}

// --- signed fixtures -------------------------------------------------------

const CryptAttribute* Find(const std::vector<CryptAttribute>& attributes, const char* objectId) {
  for (const auto& attribute : attributes) {
    if (attribute.objectId == objectId) return &attribute;
  }
  return nullptr;
}

// What each part of a signature gave, for the record of what this system
// does; "-" where an earlier part was missing.
struct Walk {
  long trust = 0;
  std::string name = "-";
  bool counterSignature = false;
  long validity = 99;
  bool timeStampProven = false;      // its digest and signature hold
  long timeStampChain = 99;
  long signerChain = 99;
  bool otherPurposeRefused = false;  // both chains, with the purposes swapped
};

Walk WalkSignature(const std::string& path) {
  TrustApi& trust = Win32TrustApi();
  Walk walk;
  const std::wstring wide = Win32AnsiToWide(path);
  walk.trust = trust.VerifyTrust(wide);
  CryptMsgHandle message;
  CertStoreHandle store;
  if (!trust.QueryEmbeddedSignature(wide, store, message)) return walk;
  SignerInfo signer;
  if (!trust.GetSignerInfo(message, signer)) return walk;
  CertificateHandle certificate = trust.FindSignerCertificate(store, signer);
  if (!certificate || !trust.GetSimpleDisplayName(certificate, walk.name)) return walk;
  const CryptAttribute* counter = Find(signer.unauthenticated, kCounterSignatureOid);
  SignerInfo counterSigner;
  if (counter == nullptr || counter->values.empty() || !trust.DecodeSignerInfo(counter->values[0], counterSigner)) {
    return walk;
  }
  walk.counterSignature = true;
  CertificateHandle timeStamp = trust.FindSignerCertificate(store, counterSigner);
  const CryptAttribute* time = Find(counterSigner.authenticated, kSigningTimeOid);
  std::uint64_t fileTime = 0;
  if (!timeStamp || time == nullptr || !trust.DecodeSigningTime(time->values.at(0), fileTime)) return walk;
  walk.validity = trust.VerifyTimeValidity(fileTime, timeStamp);
  walk.timeStampProven = trust.VerifyCounterSignature(signer, counterSigner, counter->values[0], timeStamp);
  walk.timeStampChain = trust.VerifyCertificateChain(store, timeStamp, fileTime, ChainPurpose::TimeStamping);
  walk.signerChain = trust.VerifyCertificateChain(store, certificate, fileTime, ChainPurpose::CodeSigning);
  walk.otherPurposeRefused =
      trust.VerifyCertificateChain(store, timeStamp, fileTime, ChainPurpose::CodeSigning) != 0 &&
      trust.VerifyCertificateChain(store, certificate, fileTime, ChainPurpose::TimeStamping) != 0;
  return walk;
}

TEST(Win32TrustFixtures, EachFixtureGetsItsVerdict) {
  const char* folder = std::getenv("GW_SIGNING_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "GW_SIGNING_FIXTURES names no fixture folder";
  // Without the test root trusted the good file fails too (GW_EXPECT_GOOD=0).
  const char* expectGood = std::getenv("GW_EXPECT_GOOD");
  const int good = expectGood != nullptr && std::string(expectGood) == "0" ? 0 : 1;
  const PlatformScope platform(Win32Platform());
  const struct {
    const char* file;
    int expected;
  } cases[] = {
      {"good.exe", good},        {"tampered.exe", 0}, {"unsigned.exe", 0},   {"lowercase.exe", 0},
      {"otherpub.exe", 0},       {"notimestamp.exe", 0}, {"rfc3161.exe", 0}, {"expiredtsa.exe", 0},
      {"no-such-file.exe", 0},
      // Refused by our own checks where the trust provider may let them pass.
      {"selfsigned.exe", 0},     {"selfmade.exe", 0},  {"rogueroot.exe", 0},  {"orphan.exe", 0},
      {"leafissued.exe", 0},     {"tsbadsig.exe", 0},  {"tsotherdigest.exe", 0},
      {"eviltwin.exe", 0},
      // What real publishers' signatures carry.
      {"intermediate.exe", good}, {"tssha1.exe", good}, {"tsecdsa.exe", good},
  };
  for (const auto& c : cases) {
    const std::string path = std::string(folder) + "\\" + c.file;
    EXPECT_EQ(c.expected, VerifyFileAuthenticity(path.c_str())) << c.file;
    const Walk walk = WalkSignature(path);
    std::printf(
        "authenticity: %s verdict=%d trust=0x%08lx name=\"%s\" countersignature=%d validity=%ld "
        "timestamp-proven=%d timestamp-chain=0x%08lx signer-chain=0x%08lx\n",
        c.file, VerifyFileAuthenticity(path.c_str()), static_cast<unsigned long>(walk.trust), walk.name.c_str(),
        walk.counterSignature ? 1 : 0, walk.validity, walk.timeStampProven ? 1 : 0,
        static_cast<unsigned long>(walk.timeStampChain), static_cast<unsigned long>(walk.signerChain));
  }
}

// The steps of the good file one by one, so a failure says which part Wine
// (or Windows) answered differently.
TEST(Win32TrustFixtures, GoodFileStepByStep) {
  const char* folder = std::getenv("GW_SIGNING_FIXTURES");
  if (folder == nullptr) GTEST_SKIP() << "GW_SIGNING_FIXTURES names no fixture folder";
  const Walk good = WalkSignature(std::string(folder) + "\\good.exe");
  EXPECT_EQ("Quorvale, Inc.", good.name);
  EXPECT_TRUE(good.counterSignature);
  EXPECT_EQ(0, good.validity);
  const Walk expired = WalkSignature(std::string(folder) + "\\expiredtsa.exe");
  EXPECT_EQ(good.trust, expired.trust) << "the time stamp is not the trust verdict's business";
  EXPECT_EQ(1, expired.validity) << "signed after the time-stamping certificate expired";
  const Walk lower = WalkSignature(std::string(folder) + "\\lowercase.exe");
  EXPECT_EQ("quorvale, inc.", lower.name);
  for (const char* file : {"notimestamp.exe", "rfc3161.exe"}) {
    const Walk walk = WalkSignature(std::string(folder) + "\\" + file);
    EXPECT_EQ("Quorvale, Inc.", walk.name) << file;
    EXPECT_FALSE(walk.counterSignature) << file;
  }
}

// Each forged signature is caught by the check made for it, and only by that
// one, so a check that lets everything fail would show here too. Needs the
// test root trusted.
TEST(Win32TrustFixtures, EachForgeryFailsItsOwnCheck) {
  const char* folder = std::getenv("GW_SIGNING_FIXTURES");
  const char* expectGood = std::getenv("GW_EXPECT_GOOD");
  if (folder == nullptr || (expectGood != nullptr && std::string(expectGood) == "0")) {
    GTEST_SKIP() << "needs GW_SIGNING_FIXTURES with the test root trusted";
  }
  constexpr long kUntrustedRoot = static_cast<long>(0x800B0109);
  // Where Wine's policy passes the chain and its error status does not.
  constexpr long kChainRefused = static_cast<long>(0x800B010A);  // CERT_E_CHAINING
  const struct {
    const char* file;
    bool timeStampProven;
    long timeStampChain;
    long signerChain;
  } cases[] = {
      {"good.exe", true, 0, 0},
      {"selfsigned.exe", true, 0, kUntrustedRoot},
      {"selfmade.exe", true, kUntrustedRoot, kUntrustedRoot},
      {"rogueroot.exe", true, 0, kUntrustedRoot},
      {"orphan.exe", true, 0, kChainRefused},
      {"leafissued.exe", true, 0, kChainRefused},
      {"tsbadsig.exe", false, 0, 0},
      {"tsotherdigest.exe", false, 0, 0},
  };
  for (const auto& c : cases) {
    const Walk walk = WalkSignature(std::string(folder) + "\\" + c.file);
    EXPECT_EQ("Quorvale, Inc.", walk.name) << c.file;
    EXPECT_EQ(0, walk.validity) << c.file;
    EXPECT_EQ(c.timeStampProven, walk.timeStampProven) << c.file;
    EXPECT_EQ(c.timeStampChain, walk.timeStampChain) << c.file;
    EXPECT_EQ(c.signerChain, walk.signerChain) << c.file;
  }
  const Walk good = WalkSignature(std::string(folder) + "\\good.exe");
  EXPECT_TRUE(good.otherPurposeRefused) << "a time-stamping certificate signs no code, nor the other way round";
  const Walk expired = WalkSignature(std::string(folder) + "\\expiredtsa.exe");
  EXPECT_NE(0, expired.timeStampChain) << "time-stamping certificate expired at the signing time";
  // A trusted chain vouches for the name it carries, and only the name says
  // whose program it is.
  const Walk twin = WalkSignature(std::string(folder) + "\\eviltwin.exe");
  EXPECT_EQ("Quorvale, Inc. Evil Twin", twin.name);
  EXPECT_TRUE(twin.timeStampProven);
  EXPECT_EQ(0, twin.timeStampChain);
  EXPECT_EQ(0, twin.signerChain);
}

// The forms of a real publisher's signature pass every check: a SHA-256
// certificate from an intermediate CA whose validity ends before the
// certificate's own, time stamps from an authority whose certificate is
// signed with SHA-1, with a SHA-1 digest, and with an elliptic-curve key.
// Needs the test root trusted.
TEST(Win32TrustFixtures, RealPublishersFormsPassEveryCheck) {
  const char* folder = std::getenv("GW_SIGNING_FIXTURES");
  const char* expectGood = std::getenv("GW_EXPECT_GOOD");
  if (folder == nullptr || (expectGood != nullptr && std::string(expectGood) == "0")) {
    GTEST_SKIP() << "needs GW_SIGNING_FIXTURES with the test root trusted";
  }
  for (const char* file : {"intermediate.exe", "tssha1.exe", "tsecdsa.exe"}) {
    const Walk walk = WalkSignature(std::string(folder) + "\\" + file);
    EXPECT_EQ(0, walk.trust) << file;
    EXPECT_EQ("Quorvale, Inc.", walk.name) << file;
    EXPECT_EQ(0, walk.validity) << file;
    EXPECT_TRUE(walk.timeStampProven) << file;
    EXPECT_EQ(0, walk.timeStampChain) << file;
    EXPECT_EQ(0, walk.signerChain) << file;
    EXPECT_TRUE(walk.otherPurposeRefused) << file;
  }
}

}  // namespace
}  // namespace gw
