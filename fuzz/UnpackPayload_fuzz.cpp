// Pack headers with their data through UnpackPayload, on the in-memory file
// system. After every input: the result is 1 or 7; a 1 leaves exactly `size`
// bytes (the stored bytes, or what zlib itself makes of the stream) at the
// target; a 7 leaves the target as it was; no temporary file stays behind.
// Whenever plain zlib finds the stream whole and nothing was made to fail,
// the result must be 1; whenever a file call failed, it must be 7.
//
// Input: a few choice bytes (how the data is made, the target's state, one
// injected failure, the header fields), then the data. The data is either
// used as the stored bytes / zlib stream as it is, or compressed here first
// (zlib or gzip wrapper) and then optionally cut short or damaged, so both
// whole and broken streams are reached quickly.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/model/ModelPlatform.h"
#include "support/Payload.h"

namespace gw::fuzz {
namespace {

constexpr const char* kFolder = "C:\\Games\\Quillbarrow\\gw";
constexpr const char* kTarget = "C:\\Games\\Quillbarrow\\gw\\gwcl.dll";
// Bounds the work per input; the model's files keep everything in memory.
constexpr std::uint32_t kMaxSize = 1u << 20;

enum class Making { Stored, RawStream, Compressed };
enum class TargetState { Missing, Present, NoFolder, Locked };

struct Injection {
  const char* call;  // null: none
  std::uint32_t error;
};
constexpr Injection kInjections[] = {
    {nullptr, 0},           {"CreateFileW:new", 5}, {"WriteFile", 112},
    {"CloseHandle:file", 112}, {"MoveFileExA", 32}, {"RtlGenRandom", 87},
};

// What zlib on its own makes of the stream, read as UnpackPayload promises
// to read it: at most packedSize bytes in, automatic header detection.
struct Reference {
  bool whole = false;  // the stream reached its end
  std::string bytes;
};

Reference Inflate(const std::vector<std::uint8_t>& packed, std::uint32_t limit) {
  Reference ref;
  z_stream stream{};
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  if (inflateInit2(&stream, 15 + 32) != Z_OK) return ref;
  unsigned char buffer[16384];
  int status = Z_OK;
  while (status == Z_OK && ref.bytes.size() <= limit) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    ref.bytes.append(reinterpret_cast<char*>(buffer), sizeof buffer - stream.avail_out);
  }
  ref.whole = status == Z_STREAM_END;
  inflateEnd(&stream);
  return ref;
}

std::vector<std::uint8_t> Compress(const std::string& content, int level, bool gzip) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(content.size())) + 32);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return {};
  return out;
}

float VersionFrom(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return 0.1f;
    case 1: return 0.0f;
    case 2: return -0.0f;
    default: {
      const std::uint32_t bits = input.ConsumeIntegral<std::uint32_t>();
      float version;
      std::memcpy(&version, &bits, sizeof version);
      return version;
    }
  }
}

}  // namespace
}  // namespace gw::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gw;
  using namespace gw::fuzz;
  FuzzedDataProvider input(data, size);

  const auto making = static_cast<Making>(input.ConsumeIntegralInRange<int>(0, 2));
  const auto state = static_cast<TargetState>(input.ConsumeIntegralInRange<int>(0, 3));
  const Injection injection = kInjections[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kInjections) - 1)];
  const int injectSkip = input.ConsumeIntegralInRange<int>(0, 3);
  const float version = VersionFrom(input);
  std::int32_t compressed = making == Making::Stored ? 0 : input.ConsumeIntegral<std::int32_t>();
  if (making != Making::Stored && compressed == 0) compressed = 1;

  // The header's size and the bytes that follow it.
  std::uint32_t headerSize = 0;
  std::vector<std::uint8_t> packed;
  std::string knownContent;  // what the stream was made from, when made here
  bool contentKnown = false;
  switch (making) {
    case Making::Stored: {
      packed = input.ConsumeRemainingBytes<std::uint8_t>();
      // A stored pack's size is the length of its data (the callers' contract).
      headerSize = static_cast<std::uint32_t>(packed.size());
      break;
    }
    case Making::RawStream: {
      headerSize = input.ConsumeIntegralInRange<std::uint32_t>(0, kMaxSize);
      packed = input.ConsumeRemainingBytes<std::uint8_t>();
      break;
    }
    case Making::Compressed: {
      const int level = input.ConsumeIntegralInRange<int>(0, 9);
      const bool gzip = input.ConsumeBool();
      const int sizeError = input.ConsumeIntegralInRange<int>(-2, 2) * input.ConsumeIntegralInRange<int>(0, 1);
      const std::size_t cut = input.ConsumeIntegral<std::uint16_t>();     // 0: not cut
      const std::size_t damageAt = input.ConsumeIntegral<std::uint16_t>();  // 0: not damaged
      const std::uint8_t damage = input.ConsumeIntegral<std::uint8_t>();
      const std::size_t repeat = input.ConsumeIntegralInRange<std::size_t>(1, 64);
      const std::string unit = input.ConsumeRemainingBytesAsString();
      for (std::size_t i = 0; i < repeat; ++i) knownContent += unit;
      packed = Compress(knownContent, level, gzip);
      if (packed.empty()) return 0;
      if (cut != 0 && cut < packed.size()) packed.resize(cut);
      if (damageAt != 0 && damage != 0 && damageAt < packed.size()) packed[damageAt] ^= damage;
      contentKnown = cut == 0 && (damageAt == 0 || damage == 0 || damageAt >= packed.size());
      const std::int64_t declared = static_cast<std::int64_t>(knownContent.size()) + sizeError;
      headerSize = static_cast<std::uint32_t>(declared < 0 ? 0 : declared);
      break;
    }
  }
  // The data exactly as long as the header says, so a read past it is caught.
  const auto packedSize = static_cast<std::uint32_t>(packed.size());
  std::vector<std::uint8_t> exact(packed);
  exact.shrink_to_fit();

  model::ModelPlatform os;
  const std::string previous = "previous contents of the target";
  switch (state) {
    case TargetState::Missing: os.files.AddDir(kFolder); break;
    case TargetState::Present: os.files.AddFile(kTarget, previous); break;
    case TargetState::NoFolder: break;
    case TargetState::Locked:
      os.files.AddFile(kTarget, previous);
      os.files.lockedPaths.insert(kTarget);
      break;
  }
  const bool hadTarget = os.files.HasFile(kTarget);
  if (injection.call != nullptr) os.core.FailCall(injection.call, injection.error, 1, injectSkip);

  static const std::uint8_t kNoBytes = 0;
  const int result =
      UnpackPayload(exact.empty() ? &kNoBytes : exact.data(), kTarget, compressed, version, packedSize, headerSize);

  const std::string what = "result " + std::to_string(result) + ", making " + std::to_string(static_cast<int>(making)) +
                           ", state " + std::to_string(static_cast<int>(state)) + ", inject " +
                           (injection.call ? injection.call : "-") + ", size " + std::to_string(headerSize) +
                           ", packedSize " + std::to_string(packedSize);
  GW_FUZZ_CHECK(result == kUnpackOk || result == kUnpackFailed, what);
  // No temporary file left: the folder holds the target or nothing.
  for (const auto& name : os.files.FilesIn(kFolder))
    GW_FUZZ_CHECK(name == os.files.Normalise(kTarget), what + ", left " + name);

  const std::string now = os.files.Contents(kTarget);
  if (result == kUnpackFailed) {
    GW_FUZZ_CHECK(os.files.HasFile(kTarget) == hadTarget, what);
    if (hadTarget) GW_FUZZ_CHECK(now == previous, what + ", target now " + Escaped(now));
  }

  std::string expected;
  bool expectWhole = false;  // the pack is good as plain zlib or a plain copy sees it
  if (compressed == 0) {
    expected.assign(packed.begin(), packed.end());
    expectWhole = true;
  } else {
    const Reference ref = Inflate(packed, headerSize);
    expected = ref.bytes;
    expectWhole = ref.whole && ref.bytes.size() == headerSize;
    if (contentKnown) GW_FUZZ_CHECK(ref.whole && ref.bytes == knownContent, what + " (the harness's own stream)");
  }

  if (result == kUnpackOk) {
    GW_FUZZ_CHECK(version != 0.0f, what);
    GW_FUZZ_CHECK(os.files.HasFile(kTarget), what);
    GW_FUZZ_CHECK(now.size() == headerSize, what + ", target holds " + std::to_string(now.size()));
    GW_FUZZ_CHECK(expectWhole && now == expected, what);
  }
  // A file call that failed while the pack was written (create, write, close
  // or the final replace) can never leave a success behind.
  const bool injectionFired = injection.call != nullptr && os.core.CountCalls(injection.call) > injectSkip;
  // Except a replace refused as in use, over a target that already held
  // exactly the pack's bytes: nothing needed replacing.
  const bool alreadyThere = hadTarget && expectWhole && expected == previous;
  if (injectionFired && !(alreadyThere && std::string(injection.call) == "MoveFileExA"))
    GW_FUZZ_CHECK(result == kUnpackFailed, what + " (after a failed file call)");
  const bool writable = state == TargetState::Missing || state == TargetState::Present;
  if (version != 0.0f && writable && injection.call == nullptr && expectWhole)
    GW_FUZZ_CHECK(result == kUnpackOk, what + " (a good pack to a writable path)");
  if (version == 0.0f) GW_FUZZ_CHECK(os.core.CountCalls("CreateFileW:new") == 0, what);
  return 0;
}
