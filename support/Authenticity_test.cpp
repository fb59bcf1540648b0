/*
 * Tests VerifyFileAuthenticity against the model platform of ModelTest. Each test shapes a model
 * signature, keyed by the wide form of the file's path, then runs the check and reads what the
 * model recorded: calls made, chains built, validity checks and handles released. The fixture
 * registers the file so that opening it succeeds. Its destructor requires every trust handle to be
 * released again. The table-driven test applies one change per case to a fresh ModelPlatform and
 * expects its outcome on that platform's records.
 */
#include "support/Authenticity.h"

#include <functional>
#include <string>
#include <vector>

#include "tests/support/ModelTest.h"

namespace gw::testing {
namespace {

using model::ModelBytes;
using model::ModelCounterSignature;
using model::ModelSignature;
using model::ModelSigningTime;

// The narrow and wide paths must name the same file: the check widens kPath and the model looks
// the signature up under that wide string.
const char kPath[] = "C:\\windows\\system32\\GlntWchA.exe";
const wchar_t kWidePath[] = L"C:\\windows\\system32\\GlntWchA.exe";

class AuthenticityTest : public ModelTest {
 protected:
  // Without this file OpenForRead fails and the check stops before any trust call.
  AuthenticityTest() { os.files.AddFile(kPath, "MZ"); }
  ~AuthenticityTest() override { EXPECT_EQ(0, os.trust.liveHandles); }

  // Indexing creates the model's default signature when none is there, and that default is the
  // good one, so calling Signature() alone is enough for Verify() to return 1.
  ModelSignature& Signature() { return os.trust.signatures[kWidePath]; }
  int Verify() { return VerifyFileAuthenticity(kPath); }
};

TEST_F(AuthenticityTest, GoodSignatureChecksTheTimeStampAgainstTheTimeStampCertificate) {
  Signature();
  EXPECT_EQ(1, Verify());
  // Only the time-stamping certificate's period is checked against the signing time; the signer's
  // certificate never appears here.
  EXPECT_EQ(std::vector<std::string>{"timestamp"}, os.trust.validityCertificates);
  EXPECT_EQ(std::vector<std::uint64_t>{Signature().signingTime}, os.trust.validityTimes);
  EXPECT_EQ(1, os.core.CountCalls("WinVerifyTrust"));
}

// The trust provider's verdict is not taken on its own: the time stamp is
// proven to belong to this signature first, then both chains are built at the
// time it vouches for, each for its own purpose, and only then is the time
// compared with the time-stamping certificate's period.
TEST_F(AuthenticityTest, GoodSignatureVerifiesTheTimeStampThenBothChainsAtTheSigningTime) {
  Signature();
  ASSERT_EQ(1, Verify());
  // The model records each chain check as "<certificate>@<time>/<purpose>", so both chains must be
  // built at exactly the decoded signing time.
  const std::string at = "@" + std::to_string(Signature().signingTime);
  EXPECT_EQ((std::vector<std::string>{"timestamp" + at + "/timestamping", "signer" + at + "/code"}),
            os.trust.chainChecks);
  // The call log is filtered to the three steps whose order matters: counter-signature first, then
  // the two chains, then the time comparison.
  std::vector<std::string> order;
  for (const auto& call : os.core.calls) {
    if (call == "CryptVerifySignature" || call == "CertGetCertificateChain" || call == "CertVerifyTimeValidity") {
      order.push_back(call);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"CryptVerifySignature", "CertGetCertificateChain", "CertGetCertificateChain",
                                      "CertVerifyTimeValidity"}),
            order);
}

// The release order follows reverse declaration order in VerifyFileAuthenticity. The time-stamping
// certificate, declared last, goes first, then the signer's certificate, then the store, then the
// message.
TEST_F(AuthenticityTest, ResourcesGoCertificatesFirstThenStoreThenMessage) {
  Signature();
  ASSERT_EQ(1, Verify());
  EXPECT_EQ((std::vector<std::string>{"CertFreeCertificateContext:timestamp", "CertFreeCertificateContext:signer",
                                      "CertCloseStore", "CryptMsgClose"}),
            os.trust.released);
}

// Each case changes the good signature in one way; the fixture's destructor
// checks that every handle was released.
struct TrustCase {
  const char* what;
  // Gets both the signature data and the model core, so a case can either alter what the signature
  // holds or make a named call fail.
  std::function<void(ModelSignature&, model::ModelCore&)> change;
  // 1 only where the change must not matter.
  int expected;
};

// Only their being nonzero matters to the code under test; the positive-code cases show that any
// nonzero result refuses as well.
const long kBadDigest = static_cast<long>(0x80096010);
const long kUntrustedRoot = static_cast<long>(0x800B0109);

// Where FailCall has two extra arguments, it singles out a later call of that name rather than the
// first, as the cases' labels note.
const TrustCase kTrustCases[] = {
    {"trust refused", [](ModelSignature& s, model::ModelCore&) { s.trustResult = kBadDigest; }, 0},
    {"trust answers a positive code", [](ModelSignature& s, model::ModelCore&) { s.trustResult = 1; }, 0},
    {"no embedded signature", [](ModelSignature& s, model::ModelCore&) { s.embedded = false; }, 0},
    {"CryptQueryObject fails", [](ModelSignature&, model::ModelCore& c) { c.FailCall("CryptQueryObject", 5); }, 0},
    {"signer information unreadable",
     [](ModelSignature&, model::ModelCore& c) { c.FailCall("CryptMsgGetParam", 8); }, 0},
    {"signer certificate missing", [](ModelSignature& s, model::ModelCore&) { s.signerCertificateInStore = false; },
     0},
    {"certificate search fails",
     [](ModelSignature&, model::ModelCore& c) { c.FailCall("CertFindCertificateInStore", 5); }, 0},
    {"name unreadable", [](ModelSignature&, model::ModelCore& c) { c.FailCall("CertGetNameStringA", 5); }, 0},
    {"publisher in lower case", [](ModelSignature& s, model::ModelCore&) { s.signerName = "quorvale, inc."; }, 0},
    {"publisher differs in one letter's case",
     [](ModelSignature& s, model::ModelCore&) { s.signerName = "Quorvale, inc."; }, 0},
    {"other publisher", [](ModelSignature& s, model::ModelCore&) { s.signerName = "Brackwater Ltd."; }, 0},
    {"publisher name cut short", [](ModelSignature& s, model::ModelCore&) { s.signerName = "Quorvale, Inc"; }, 0},
    {"empty name", [](ModelSignature& s, model::ModelCore&) { s.signerName = ""; }, 0},
    {"longer name starting with the publisher",
     [](ModelSignature& s, model::ModelCore&) { s.signerName = "Quorvale, Inc. Evil Twin"; }, 0},
    {"publisher followed by a space", [](ModelSignature& s, model::ModelCore&) { s.signerName = "Quorvale, Inc. "; },
     0},
    {"no counter-signature", [](ModelSignature& s, model::ModelCore&) { s.hasCounterSignature = false; }, 0},
    {"only an RFC 3161 time stamp",
     [](ModelSignature& s, model::ModelCore&) {
       // Another identifier than the counter-signature's, so FirstAttribute finds nothing and the
       // check refuses.
       s.unauthenticated = {{"1.3.6.1.4.1.311.3.3.1", {ModelCounterSignature()}}};
     },
     0},
    {"identifier that merely begins like the counter-signature's",
     [](ModelSignature& s, model::ModelCore&) {
       // Identifiers are compared as whole strings; one that only begins with the
       // counter-signature's does not match.
       s.unauthenticated = {{"1.2.840.113549.1.9.6.1", {ModelCounterSignature()}}};
     },
     0},
    {"counter-signature without a value",
     [](ModelSignature& s, model::ModelCore&) { s.unauthenticated = {CryptAttribute{"1.2.840.113549.1.9.6", {}}}; }, 0},
    {"only the first counter-signature is tried",
     [](ModelSignature& s, model::ModelCore&) {
       // The first attribute with the identifier is taken and its value does not decode, so the
       // good attribute behind it is never tried.
       s.unauthenticated = {{"1.2.840.113549.1.9.6", {ModelBytes("garbage")}},
                            {"1.2.840.113549.1.9.6", {ModelCounterSignature()}}};
     },
     0},
    {"only the first value of the counter-signature is decoded",
     [](ModelSignature& s, model::ModelCore&) {
       // Only values.front() is decoded, so the trailing garbage value is ignored and the check
       // passes.
       s.unauthenticated = {{"1.2.840.113549.1.9.6", {ModelCounterSignature(), ModelBytes("garbage")}}};
     },
     1},
    {"counter-signature does not decode",
     [](ModelSignature& s, model::ModelCore&) { s.counterSignatureDecodes = false; }, 0},
    {"counter-signature decoder fails",
     [](ModelSignature&, model::ModelCore& c) { c.FailCall("CryptDecodeObject:signer", 5); }, 0},
    {"time-stamping certificate missing",
     [](ModelSignature& s, model::ModelCore&) { s.timeStampCertificateInStore = false; }, 0},
    {"time-stamping certificate search fails (second search)",
     [](ModelSignature&, model::ModelCore& c) { c.FailCall("CertFindCertificateInStore", 5, 1, 1); }, 0},
    {"no signing time", [](ModelSignature& s, model::ModelCore&) { s.hasSigningTime = false; }, 0},
    {"signing time does not decode",
     [](ModelSignature&, model::ModelCore& c) { c.FailCall("CryptDecodeObject:time", 5); }, 0},
    {"only the first signing time is read",
     [](ModelSignature& s, model::ModelCore&) {
       // The first value, 100, is the one decoded and is then refused, while the second, the good
       // signing time, would have passed.
       s.counterAuthenticated = {{"1.2.840.113549.1.9.5", {ModelSigningTime(100)}},
                                 {"1.2.840.113549.1.9.5", {ModelSigningTime(s.signingTime)}}};
     },
     0},
    {"signing time before the time-stamping certificate's period",
     [](ModelSignature& s, model::ModelCore&) { s.signingTime = s.timeStampNotBefore - 1; }, 0},
    {"signing time after the time-stamping certificate's period",
     [](ModelSignature& s, model::ModelCore&) { s.signingTime = s.timeStampNotAfter + 1; }, 0},
    // Where the trust provider passed a signature that does not hold.
    {"time stamp made over another signature's digest",
     [](ModelSignature& s, model::ModelCore&) { s.timeStampOverSignerDigest = false; }, 0},
    {"time stamp's own signature broken",
     [](ModelSignature& s, model::ModelCore&) { s.timeStampSignatureValid = false; }, 0},
    {"time stamp's signature cannot be verified",
     [](ModelSignature&, model::ModelCore& c) { c.FailCall("CryptVerifySignature", 5); }, 0},
    {"time-stamping chain refused",
     [](ModelSignature& s, model::ModelCore&) { s.timeStampChainResult = kUntrustedRoot; }, 0},
    {"signer chain refused (self-signed, or an untrusted root)",
     [](ModelSignature& s, model::ModelCore&) { s.signerChainResult = kUntrustedRoot; }, 0},
    {"signer chain refused with a positive code", [](ModelSignature& s, model::ModelCore&) { s.signerChainResult = 1; },
     0},
    {"chain cannot be built", [](ModelSignature&, model::ModelCore& c) { c.FailCall("CertGetCertificateChain", 5); },
     0},
    {"signer chain cannot be built (second chain)",
     [](ModelSignature&, model::ModelCore& c) { c.FailCall("CertGetCertificateChain", 5, 1, 1); }, 0},
};

// Each case gets its own platform, so one case's changes and recorded calls never carry into the
// next.
TEST_F(AuthenticityTest, EachStepDecides) {
  for (const auto& c : kTrustCases) {
    model::ModelPlatform fresh;
    fresh.files.AddFile(kPath, "MZ");
    ModelSignature& signature = fresh.trust.signatures[kWidePath];
    c.change(signature, fresh.core);
    EXPECT_EQ(c.expected, VerifyFileAuthenticity(kPath)) << c.what;
    EXPECT_EQ(0, fresh.trust.liveHandles) << c.what;
    EXPECT_EQ(1, fresh.core.CountCalls("WinVerifyTrust")) << c.what;
    // Nothing is tested after the trust verdict refused the file.
    if (signature.trustResult != 0) {
      // A nonzero trust result ends the check before the embedded signature is queried.
      EXPECT_EQ(0, fresh.core.CountCalls("CryptQueryObject")) << c.what;
    }
    // A time stamp or chain that does not hold ends the check before its time
    // is compared with anything.
    if (!signature.timeStampOverSignerDigest || !signature.timeStampSignatureValid ||
        signature.signerChainResult != 0 || signature.timeStampChainResult != 0) {
      EXPECT_EQ(0, fresh.core.CountCalls("CertVerifyTimeValidity")) << c.what;
    }
  }
}

// A missing file, a failing open and a null path all return 0 before WinVerifyTrust is reached.
TEST_F(AuthenticityTest, MissingOrUnreadableFileFailsBeforeTheTrustVerification) {
  Signature();
  EXPECT_EQ(0, VerifyFileAuthenticity("C:\\windows\\system32\\missing.exe"));
  // Makes the open for reading fail although the file exists.
  os.core.FailCall("CreateFileA:read", 5);
  EXPECT_EQ(0, Verify());
  EXPECT_EQ(0, VerifyFileAuthenticity(nullptr));
  EXPECT_EQ(0, os.core.CountCalls("WinVerifyTrust"));
}

TEST_F(AuthenticityTest, FileWithoutSignatureFailsAtTheTrustStep) {
  // With no model signature at all, the refusal comes from the trust verdict itself, not from a
  // later step.
  os.trust.signatures.clear();
  EXPECT_EQ(0, Verify());
  EXPECT_EQ(1, os.core.CountCalls("WinVerifyTrust"));
  EXPECT_EQ(0, os.core.CountCalls("CryptQueryObject"));
}

TEST_F(AuthenticityTest, PathIsWidenedByteForByte) {
  const char path[] = "C:\\Program Files\\Gl\xE9nt\\GlntWchA.exe";
  os.files.AddFile(path, "MZ");
  os.trust.signatures[L"C:\\Program Files\\Gl\u00E9nt\\GlntWchA.exe"];
  EXPECT_EQ(1, VerifyFileAuthenticity(path));
}

TEST_F(AuthenticityTest, PathBeyondTheWideBufferFails) {
  // dir has 3 + 240 = 243 characters; fits adds a backslash and 259 - 243 - 1 = 15 characters,
  // giving 259. With the terminator that is 260, which kMaxWidePath allows. tooLong has 260
  // characters, 261 with the terminator, which is refused.
  std::string dir = "C:\\" + std::string(240, 'd');
  std::string fits = dir + "\\" + std::string(259 - dir.size() - 1, 'f');
  std::string tooLong = fits + "g";
  ASSERT_EQ(259u, fits.size());
  for (const auto& path : {fits, tooLong}) {
    os.files.AddFile(path, "MZ");
    // Widening each char on its own gives the same key the check builds for these all-ASCII paths.
    os.trust.signatures[std::wstring(path.begin(), path.end())];
  }
  EXPECT_EQ(1, VerifyFileAuthenticity(fits.c_str()));
  EXPECT_EQ(0, VerifyFileAuthenticity(tooLong.c_str()));
}

// A refused publisher shows no message box, writes no log and leaves the file in place.
TEST_F(AuthenticityTest, ShowsNothingAndWritesNothing) {
  Signature().signerName = "Brackwater Ltd.";
  EXPECT_EQ(0, Verify());
  EXPECT_TRUE(os.ui.boxes.empty());
  EXPECT_EQ("", LogFile());
  EXPECT_TRUE(os.files.HasFile(kPath));
}

}  // namespace
}  // namespace gw::testing
