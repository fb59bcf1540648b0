// UnpackPayload against the in-memory file system: what reaches the target
// path, and that a failure of any kind leaves the target as it was.
#include "tests/support/TempFiles.h"
#include "tests/support/ZlibPacks.h"
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/model/ModelPlatform.h"
#include "support/Payload.h"

namespace gw {
namespace {

using testing::TempLeft;

const char kSystemDir[] = "C:\\windows\\system32";
const char kTarget[] = "C:\\windows\\system32\\GlntWchA.exe";
const char kEarlier[] = "the GlntWchA.exe that was there before";

// The explicit size keeps any zero bytes in the pack, which a C-string constructor would cut off.
std::string Bytes(const unsigned char* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// What a zlib pack must unpack to, by zlib's one-shot call.
std::string Inflated(const PackHeader& pack, const unsigned char* data) {
  // Reference result from zlib's one-shot uncompress, which reads only a zlib header. It does not
  // share InflateTo's chunked, auto-header path, so the two check each other.
  std::string out(pack.size, '\0');
  // uncompress takes the room available in length and returns the count actually produced there.
  uLongf length = pack.size;
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(&out[0]), &length, data, pack.packedSize), Z_OK);
  // Shrinking to the produced length makes a stream shorter than pack.size show up as a size
  // mismatch in the caller.
  out.resize(length);
  return out;
}

// Wraps text in a gzip stream so that UnpackPayload's auto-detecting window bits can be tested on
// a header other than zlib's.
std::vector<unsigned char> Gzip(const std::string& text) {
  z_stream stream{};
  // Window bits 15 + 16 make deflate write a gzip header and trailer instead of a zlib one.
  EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound plus a margin gives the single Z_FINISH call below room to finish in one pass,
  // which is why it must return Z_STREAM_END.
  std::vector<unsigned char> out(deflateBound(&stream, text.size()) + 32);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // total_out is the real compressed length; the rest of the bound-sized buffer is dropped.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

using testing::kZlibPacks;

// Each test's unpacks act on the files and calls of this model, and the test reads its results
// back from the same model.
class UnpackPayloadTest : public ::testing::Test {
 protected:
  // True when a temporary file is left in the folder of path after a run.
  bool TempLeft(const std::string& path) const { return testing::TempLeft(os.files, path); }

  // Unpacks the stored pack with its own header fields, so each test only chooses the target path.
  int UnpackStored(const std::string& path) {
    return UnpackPayload(PackClientNs_Data, path.c_str(), PackClientNs_Compressed, PackClientNs.version,
                         PackClientNs.packedSize, PackClientNs.size);
  }

  model::ModelPlatform os;
};

// ---- what a successful unpack writes --------------------------------------

TEST_F(UnpackPayloadTest, EveryZlibPackInflatesToExactlyItsSize) {
  // SCOPED_TRACE tags any failure with the pack's name, and each pack gets its own .bin path so no
  // unpack writes over another.
  for (const auto& pack : kZlibPacks) {
    SCOPED_TRACE(pack.name);
    const std::string path = std::string(kSystemDir) + "\\" + pack.name + ".bin";
    ASSERT_EQ(UnpackPack(pack.header, pack.data, path.c_str()), kUnpackOk);
    const std::string written = os.files.Contents(path);
    EXPECT_EQ(written.size(), pack.header.size);
    // The written bytes must match the reference inflate, not just its length.
    EXPECT_TRUE(written == Inflated(pack.header, pack.data));
    EXPECT_FALSE(TempLeft(path));
  }
}

TEST_F(UnpackPayloadTest, StoredPackIsWrittenAsItIs) {
  os.files.AddDir("C:\\Games\\Quest\\gw");
  const std::string path = "C:\\Games\\Quest\\gw\\gwns_c.dat";
  ASSERT_EQ(UnpackStored(path), kUnpackOk);
  // A stored pack is copied byte for byte. Its full length here is 112.
  EXPECT_EQ(os.files.Contents(path), Bytes(PackClientNs_Data, 112));
  EXPECT_FALSE(TempLeft(path));

  // A stored pack's length is its `size`.
  ASSERT_EQ(UnpackPayload(PackClientNs_Data, path.c_str(), 0, 0.1f, 112, 100), kUnpackOk);
  EXPECT_EQ(os.files.Contents(path), Bytes(PackClientNs_Data, 100));
}

// Unpacking the same pack to two paths, one in a subfolder, must give equal bytes. No state
// carries over from one unpack to the next.
TEST_F(UnpackPayloadTest, SamePackTwiceGivesIdenticalFiles) {
  os.files.AddDir("C:\\Games\\Quest\\gw\\dll");
  const std::string first = "C:\\Games\\Quest\\gw\\gwcl.dll";
  const std::string second = "C:\\Games\\Quest\\gw\\dll\\wc002297.dll";
  ASSERT_EQ(UnpackPack(PackClientCl, PackClientCl_Data, first.c_str()), kUnpackOk);
  ASSERT_EQ(UnpackPack(PackClientCl, PackClientCl_Data, second.c_str()), kUnpackOk);
  EXPECT_EQ(os.files.Contents(first).size(), PackClientCl.size);
  EXPECT_TRUE(os.files.Contents(first) == os.files.Contents(second));
}

TEST_F(UnpackPayloadTest, WritingOverAFileReplacesAllOfIt) {
  struct Case {
    const char* name;
    std::string earlier;
  };
  // A 2 MiB file, a 2-byte one and an empty one. Since the new file takes the target's place by
  // rename, nothing of the longer file survives past the new length.
  const Case cases[] = {
      {"longer file", std::string(2 * 1024 * 1024, 'x')},
      {"shorter file", "MZ"},
      {"empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    os.files.AddFile(kTarget, c.earlier);
    ASSERT_EQ(UnpackPack(PackServiceA, PackServiceA_Data, kTarget), kUnpackOk);
    EXPECT_TRUE(os.files.Contents(kTarget) == Inflated(PackServiceA, PackServiceA_Data));

    // The stored pack is run through the same three earlier contents, so both write paths are
    // covered.
    const std::string stored = std::string(kSystemDir) + "\\gwns_c.dat";
    os.files.AddFile(stored, c.earlier);
    ASSERT_EQ(UnpackStored(stored), kUnpackOk);
    EXPECT_EQ(os.files.Contents(stored), Bytes(PackClientNs_Data, 112));
  }
}

TEST_F(UnpackPayloadTest, GzipWrappedStreamIsAccepted) {
  const std::string text = Inflated(PackClientHtmWa, PackClientHtmWa_Data);
  const std::vector<unsigned char> gzip = Gzip(text);
  // 0x1F 0x8B are the gzip magic bytes, which show the stream really has a gzip header and not a
  // zlib one.
  ASSERT_EQ(gzip[0], 0x1F);
  ASSERT_EQ(gzip[1], 0x8B);
  // Here packedSize is the gzip length, and size is the length of the text the stream must inflate
  // to.
  ASSERT_EQ(UnpackPayload(gzip.data(), kTarget, 1, 0.1f, static_cast<std::uint32_t>(gzip.size()),
                          static_cast<std::uint32_t>(text.size())),
            kUnpackOk);
  EXPECT_TRUE(os.files.Contents(kTarget) == text);
}

// Only the value 0 is refused; the pack's own fields decide the rest.
TEST_F(UnpackPayloadTest, AnyNonZeroVersionAndCompressedValueIsAccepted) {
  // Every value compares unequal to 0.0f, including the smallest denormal and infinity, so none is
  // refused.
  const float versions[] = {0.1f, 1.0f, -1.0f, 1e30f, std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity()};
  // Any non-zero compressed value, even a negative one, takes the inflate path. All of these must
  // give the full inflated size.
  const std::int32_t compressedValues[] = {1, 2, -1};
  for (float version : versions) {
    for (std::int32_t compressed : compressedValues) {
      SCOPED_TRACE(::testing::Message() << "version " << version << ", compressed " << compressed);
      os.files.AddFile(kTarget, kEarlier);
      ASSERT_EQ(UnpackPayload(PackServiceA_Data, kTarget, compressed, version, PackServiceA.packedSize,
                              PackServiceA.size),
                kUnpackOk);
      EXPECT_EQ(os.files.Contents(kTarget).size(), PackServiceA.size);
    }
  }
}

// ---- version 0 ---------------------------------------------------------------

TEST_F(UnpackPayloadTest, VersionZeroIsRefusedOnStdoutAndTouchesNothing) {
  const std::string stored = std::string(kSystemDir) + "\\gwns_c.dat";
  os.files.AddFile(kTarget, kEarlier);
  // -0.0f compares equal to 0.0f, so both zeros are refused. Both print v0 once cast to int.
  for (float version : {0.0f, -0.0f}) {
    for (std::int32_t compressed : {0, 1}) {
      for (bool earlierFile : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "version " << (std::signbit(version) ? "-0" : "+0") << ", compressed "
                                        << compressed << (earlierFile ? ", over a file" : ", no file"));
        const std::string path = earlierFile ? kTarget : stored;
        // Calls are cleared per run, so an empty list shows that the refusal made no platform call
        // at all.
        os.core.calls.clear();
        ::testing::internal::CaptureStdout();
        const int result = compressed ? UnpackPayload(PackServiceA_Data, path.c_str(), compressed, version,
                                                      PackServiceA.packedSize, PackServiceA.size)
                                      : UnpackPayload(PackClientNs_Data, path.c_str(), compressed, version,
                                                      PackClientNs.packedSize, PackClientNs.size);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Unknown gwpack version (v0)\n");
        EXPECT_EQ(result, kUnpackFailed);
        // gtest evaluates the streamed message only when the check fails, so front() is called
        // only on a non-empty list.
        EXPECT_TRUE(os.core.calls.empty()) << "first call: " << os.core.calls.front();
        // With no earlier file, the refused run must not have created one.
        EXPECT_EQ(os.files.HasFile(path), earlierFile);
        if (earlierFile) {
          EXPECT_EQ(os.files.Contents(path), kEarlier);
        }
      }
    }
  }
}

// ---- failures keep the earlier file ---------------------------------------------

struct Input {
  // A private copy of the pack bytes, so a case can spoil them without touching the shared pack
  // tables.
  std::vector<unsigned char> data;
  std::int32_t compressed;
  std::uint32_t packedSize;
  std::uint32_t size;
};

// The zlib pack's packed bytes with compressed set to 1.
Input ZlibInput() {
  return {std::vector<unsigned char>(PackServiceA_Data, PackServiceA_Data + PackServiceA.packedSize), 1,
          PackServiceA.packedSize, PackServiceA.size};
}

Input StoredInput() {
  // A stored pack's length is size, so that many bytes are copied. compressed keeps the pack's own
  // flag.
  return {std::vector<unsigned char>(PackClientNs_Data, PackClientNs_Data + PackClientNs.size), PackClientNs_Compressed,
          PackClientNs.packedSize, PackClientNs.size};
}

struct FailureCase {
  const char* name;
  // A function rather than a value, so each case builds its own fresh Input.
  Input (*input)();
  std::function<void(Input&)> spoil;                 // what is wrong with the pack
  std::function<void(model::ModelPlatform&)> setup;  // what is wrong with the system
  // Defaults to the existing target. A missing-folder case names a path elsewhere.
  const char* path = kTarget;
};

TEST(UnpackPayloadFailure, EveryFailureGivesSevenAndKeepsTheEarlierFile) {
  auto none = [](auto&) {};
  // Inflate faults cover a bad header, bad data, a bad checksum, input that runs out
  // (Z_BUF_ERROR), and a size that disagrees with the stream in either direction. FailCall's last
  // two arguments give a count and a zero-based occurrence, so "later write fails" fails only the
  // second WriteFile.
  const FailureCase cases[] = {
      {"zlib: folder missing", ZlibInput, none, none, "C:\\nowhere\\GlntWchA.exe"},
      {"zlib: header corrupt", ZlibInput, [](Input& in) { in.data[0] = 0x00; }, none},
      {"zlib: deflate data corrupt", ZlibInput, [](Input& in) { in.data[in.data.size() / 2] ^= 0x55; }, none},
      {"zlib: checksum corrupt", ZlibInput, [](Input& in) { in.data.back() ^= 0x01; }, none},
      {"zlib: cut short by one byte", ZlibInput, [](Input& in) { in.packedSize -= 1; }, none},
      {"zlib: cut to half", ZlibInput, [](Input& in) { in.packedSize /= 2; }, none},
      {"zlib: no data", ZlibInput, [](Input& in) { in.packedSize = 0; }, none},
      {"zlib: size one more than the stream", ZlibInput, [](Input& in) { in.size += 1; }, none},
      {"zlib: size one less than the stream", ZlibInput, [](Input& in) { in.size -= 1; }, none},
      {"zlib: size 0", ZlibInput, [](Input& in) { in.size = 0; }, none},
      {"zlib: stored bytes called compressed", StoredInput, [](Input& in) { in.compressed = 1; }, none},
      {"zlib: target locked", ZlibInput, none, [](model::ModelPlatform& os) { os.files.lockedPaths.insert(kTarget); }},
      {"zlib: cannot create", ZlibInput, none,
       [](model::ModelPlatform& os) { os.core.FailCall("CreateFileW:new", 5); }},
      {"zlib: first write fails", ZlibInput, none,
       [](model::ModelPlatform& os) { os.core.FailCall("WriteFile", 112); }},
      {"zlib: later write fails", ZlibInput, none,
       [](model::ModelPlatform& os) { os.core.FailCall("WriteFile", 112, 1, 1); }},
      {"zlib: close fails", ZlibInput, none,
       [](model::ModelPlatform& os) { os.core.FailCall("CloseHandle:file", 112); }},
      {"zlib: replace fails", ZlibInput, none,
       [](model::ModelPlatform& os) { os.core.FailCall("MoveFileExA", 5); }},
      {"stored: folder missing", StoredInput, none, none, "C:\\nowhere\\gwns_c.dat"},
      {"stored: target locked", StoredInput, none,
       [](model::ModelPlatform& os) { os.files.lockedPaths.insert(kTarget); }},
      {"stored: cannot create", StoredInput, none,
       [](model::ModelPlatform& os) { os.core.FailCall("CreateFileW:new", 5); }},
      {"stored: write fails", StoredInput, none, [](model::ModelPlatform& os) { os.core.FailCall("WriteFile", 112); }},
      {"stored: close fails", StoredInput, none,
       [](model::ModelPlatform& os) { os.core.FailCall("CloseHandle:file", 112); }},
      {"stored: replace fails", StoredInput, none,
       [](model::ModelPlatform& os) { os.core.FailCall("MoveFileExA", 5); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model per case, so no injected failure or leftover file leaks into the next case.
    model::ModelPlatform fresh;
    fresh.files.AddFile(kTarget, kEarlier);
    Input in = c.input();
    c.spoil(in);
    c.setup(fresh);
    // Version 0.1f is used only because it is non-zero.
    EXPECT_EQ(UnpackPayload(in.data.data(), c.path, in.compressed, 0.1f, in.packedSize, in.size), kUnpackFailed);
    EXPECT_EQ(fresh.files.Contents(kTarget), kEarlier);
    EXPECT_FALSE(TempLeft(fresh.files, c.path));
    // For a target in a missing folder, nothing may appear at that path either.
    if (std::string(c.path) != kTarget) {
      EXPECT_FALSE(fresh.files.HasFile(c.path));
    }
  }
}

// The same target unpacks cleanly once the fault has passed.
TEST_F(UnpackPayloadTest, FailedUnpackDoesNotSpoilTheNextOne) {
  os.files.AddFile(kTarget, kEarlier);
  // One failure, on the second WriteFile, makes the first unpack fail partway. The second unpack
  // meets no fault and must replace the target.
  os.core.FailCall("WriteFile", 112, 1, 1);
  ASSERT_EQ(UnpackPack(PackServiceA, PackServiceA_Data, kTarget), kUnpackFailed);
  ASSERT_EQ(UnpackPack(PackServiceA, PackServiceA_Data, kTarget), kUnpackOk);
  EXPECT_TRUE(os.files.Contents(kTarget) == Inflated(PackServiceA, PackServiceA_Data));
}

// After a failure the caller reads why from the last error: that of the call
// which failed, not of the clean-up after it, nor one left from before.
TEST(UnpackPayloadFailure, LastErrorTellsTheCallThatFailed) {
  struct Case {
    const char* name;
    bool corrupt;
    std::function<void(model::ModelPlatform&)> setup;
    std::uint32_t error;
  } cases[] = {
      {"replace refused, clean-up fails too", false,
       [](model::ModelPlatform& os) {
         // The clean-up's failure with 2 must not overwrite the error 5 of the failed replace.
         // ReplaceWholeFile saves the error before removing the temporary file and restores it
         // afterwards.
         os.core.FailCall("MoveFileExA", 5);
         os.core.FailCall("DeleteFileA", 2);
       },
       5},
      {"cannot create", false, [](model::ModelPlatform& os) { os.core.FailCall("CreateFileW:new", 32); }, 32},
      {"corrupt data after an earlier error", true, [](model::ModelPlatform& os) { os.core.lastError = 5; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model::ModelPlatform fresh;
    Input in = ZlibInput();
    if (c.corrupt) in.data[in.data.size() / 2] ^= 0x55;
    c.setup(fresh);
    EXPECT_EQ(UnpackPayload(in.data.data(), kTarget, in.compressed, 0.1f, in.packedSize, in.size), kUnpackFailed);
    // The expected error is compared with the model's record of the last error.
    EXPECT_EQ(c.error, fresh.core.lastError);
  }
}

// A target another program runs (or holds without delete sharing) cannot be
// replaced. When it already holds exactly the pack's bytes nothing needs
// replacing; anything else it holds, or another reason for the refusal, is
// still a failure that leaves it as it was.
TEST(UnpackPayloadInUse, SucceedsOnlyWhenTheTargetAlreadyHoldsThePacksBytes) {
  const std::string zlibBytes = Inflated(PackServiceA, PackServiceA_Data);
  // A stored pack's bytes are its first size bytes.
  const std::string storedBytes = Bytes(PackClientNs_Data, PackClientNs.size);
  struct Case {
    const char* name;
    Input (*input)();
    // The target starts with these bytes, and every case must find it unchanged afterwards.
    std::string held;  // what the target holds
    // How the replace is refused. A locked path, or MoveFileExA failing with 5 (access denied),
    // counts as in use. A failure with 112 does not.
    std::function<void(model::ModelPlatform&)> refuse;
    // The result expected from UnpackPayload.
    int result;
  } cases[] = {
      {"zlib: same bytes, held", ZlibInput, zlibBytes,
       [](model::ModelPlatform& os) { os.files.lockedPaths.insert(kTarget); }, kUnpackOk},
      {"zlib: same bytes, running image", ZlibInput, zlibBytes,
       [](model::ModelPlatform& os) { os.core.FailCall("MoveFileExA", 5); }, kUnpackOk},
      {"stored: same bytes, held", StoredInput, storedBytes,
       [](model::ModelPlatform& os) { os.files.lockedPaths.insert(kTarget); }, kUnpackOk},
      {"zlib: other bytes, held", ZlibInput, kEarlier,
       [](model::ModelPlatform& os) { os.files.lockedPaths.insert(kTarget); }, kUnpackFailed},
      {"zlib: the bytes and one more", ZlibInput, zlibBytes + "x",
       [](model::ModelPlatform& os) { os.files.lockedPaths.insert(kTarget); }, kUnpackFailed},
      {"zlib: the bytes but the last", ZlibInput, zlibBytes.substr(0, zlibBytes.size() - 1),
       [](model::ModelPlatform& os) { os.files.lockedPaths.insert(kTarget); }, kUnpackFailed},
      {"zlib: last byte differs", ZlibInput, zlibBytes.substr(0, zlibBytes.size() - 1) + '\x7f',
       [](model::ModelPlatform& os) { os.files.lockedPaths.insert(kTarget); }, kUnpackFailed},
      {"stored: other bytes, held", StoredInput, std::string(storedBytes.size(), 'x'),
       [](model::ModelPlatform& os) { os.files.lockedPaths.insert(kTarget); }, kUnpackFailed},
      // Not in use: a refusal for another reason is not excused by the bytes.
      {"zlib: same bytes, replace fails otherwise", ZlibInput, zlibBytes,
       [](model::ModelPlatform& os) { os.core.FailCall("MoveFileExA", 112); }, kUnpackFailed},
      // In use, but its bytes cannot be read to compare.
      {"zlib: same bytes, unreadable", ZlibInput, zlibBytes,
       [](model::ModelPlatform& os) {
         os.files.lockedPaths.insert(kTarget);
         // Failing the read-open makes HoldsExactly return false. The unpack then fails, and the
         // refusal's error is set again.
         os.core.FailCall("CreateFileA:read", 32);
       },
       kUnpackFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model::ModelPlatform fresh;
    fresh.files.AddFile(kTarget, c.held);
    c.refuse(fresh);
    const Input in = c.input();
    EXPECT_EQ(c.result, UnpackPayload(in.data.data(), kTarget, in.compressed, 0.1f, in.packedSize, in.size));
    // This holds even for kUnpackOk: an in-use target with the same bytes is only compared, never
    // written.
    EXPECT_EQ(c.held, fresh.files.Contents(kTarget));
    EXPECT_FALSE(TempLeft(fresh.files, kTarget));
    // A failure still tells why the target could not be replaced.
    if (c.result == kUnpackFailed) {
      // Only a non-zero error is required here; which in-use error the refusal gave is left open.
      EXPECT_NE(0u, fresh.core.lastError);
    }
  }
}

}  // namespace
}  // namespace gw
