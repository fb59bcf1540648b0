// Writing a payload pack out as a file.
//
// The file is written beside its target under a temporary name and put in the
// target's place only once it is known to be whole: the right length, a zlib
// stream that ended cleanly, and a clean close. Anything less leaves the target
// as it was and gives 7, so a caller never starts a half-written service
// executable and never loses a good one to a failed rewrite. A target that is
// a link or a hard-linked file is refused with 7 (support/WholeFileReplace).
// A target in use that already holds exactly the pack's bytes is left as it
// is, with 1.
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/Platform.h"
#include "support/Payload.h"
#include "support/WholeFileReplace.h"

namespace gw {

namespace {

// Inflated output goes to the file in pieces of this size; the pack itself is
// read where it lies.
constexpr std::size_t kChunk = 64 * 1024;

// Accepts a zlib or a gzip header, whichever the stream has.
constexpr int kAutoHeaderWindowBits = 15 + 32;

bool InflateTo(FileWriter& out, const unsigned char* data, std::uint32_t packedSize, std::uint32_t size) {
  z_stream stream{};
  stream.next_in = const_cast<Bytef*>(data);  // zlib only reads through it
  stream.avail_in = packedSize;
  if (inflateInit2(&stream, kAutoHeaderWindowBits) != Z_OK) return false;

  auto buffer = std::make_unique<unsigned char[]>(kChunk);
  std::uint64_t total = 0;
  bool ok = true;
  int status = Z_OK;
  while (ok && status != Z_STREAM_END) {
    stream.next_out = buffer.get();
    stream.avail_out = static_cast<uInt>(kChunk);
    status = inflate(&stream, Z_NO_FLUSH);
    // Z_BUF_ERROR here means no progress is possible: the input ran out
    // before the stream's end.
    if (status != Z_OK && status != Z_STREAM_END) {
      ok = false;
      break;
    }
    const std::size_t produced = kChunk - stream.avail_out;
    total += produced;
    if (total > size) ok = false;
    else if (produced != 0 && !out.Write(buffer.get(), produced)) ok = false;
  }
  inflateEnd(&stream);
  return ok && total == size;
}

}  // namespace

int UnpackPayload(const unsigned char* data, const char* path, std::int32_t compressed, float version,
                  std::uint32_t packedSize, std::uint32_t size) {
  // A failure below leaves the error of the call that failed; a fault in the
  // pack itself leaves none.
  Os().system.SetLastError(0);
  if (version == 0.0f) {
    std::printf("Unknown gwpack version (v%d)\n", static_cast<int>(version));
    std::fflush(stdout);
    return kUnpackFailed;
  }

  const auto write = [&](FileWriter& out) {
    return compressed == 0 ? out.Write(data, size) : InflateTo(out, data, packedSize, size);
  };
  if (ReplaceWholeFile(path, write)) return kUnpackOk;
  // A target that a program runs from (or another holds open) cannot be
  // replaced; when it already holds exactly the pack's bytes nothing needs
  // replacing. Any other content still fails, with the refusal's error.
  const std::uint32_t error = Os().system.LastError();
  if ((error == kErrorAccessDenied || error == kErrorSharingViolation) && HoldsExactly(path, write)) {
    Os().system.SetLastError(0);
    return kUnpackOk;
  }
  Os().system.SetLastError(error);
  return kUnpackFailed;
}

}  // namespace gw
