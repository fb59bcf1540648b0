// Unpacking speed and memory of UnpackPayload.
//
// Speed: the largest pack (PackClientHtmWc) and a generated 50 MB pack, each
// unpacked by UnpackPayload and by a plain zlib inflate of the same bytes in
// the same run, alternately, to real files in a temporary folder and to a
// file system that drops the bytes. Both write through the same FileWriter in
// the same 64 KiB pieces, so the ratio shows what UnpackPayload itself costs.
//
// Memory: each pack is unpacked once more in a fresh process (fork + exec of
// this program); the child reports its resident size before the unpacking
// and its peak (VmHWM) after. The peak is the child's own: getrusage's
// ru_maxrss would also count the parent's pages that the fork shared before
// the exec. A streaming unpack needs about the same extra memory for 1.4 MB
// as for 50 MB.
//
//   gw_bench_unpack [--quick]
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "support/Payload.h"

namespace gw::bench {
namespace {

constexpr std::size_t kChunk = 64 * 1024;  // as UnpackPayload writes
constexpr std::size_t kBigSize = 50u * 1000u * 1000u;

struct Pack {
  std::string name;
  const unsigned char* data;
  std::uint32_t packedSize;
  std::uint32_t size;
};

bool PlainInflate(FileSystemApi& files, const Pack& pack, const std::string& path) {
  auto out = files.CreateForWrite(path);
  if (!out) return false;
  z_stream stream{};
  stream.next_in = const_cast<Bytef*>(pack.data);
  stream.avail_in = pack.packedSize;
  if (inflateInit2(&stream, 15 + 32) != Z_OK) return false;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunk]);
  int status = Z_OK;
  bool ok = true;
  while (ok && status != Z_STREAM_END) {
    stream.next_out = buffer.get();
    stream.avail_out = static_cast<uInt>(kChunk);
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) ok = false;
    const std::size_t produced = kChunk - stream.avail_out;
    if (ok && produced != 0) ok = out->Write(buffer.get(), produced);
  }
  inflateEnd(&stream);
  return out->Close() && ok;
}

int Unpack(const Pack& pack, const std::string& path) {
  return UnpackPayload(pack.data, path.c_str(), 1, 0.1f, pack.packedSize, pack.size);
}

std::uint64_t FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::uint64_t>(in.tellg()) : 0;
}

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "gw_bench_unpack: %s\n", why.c_str());
  std::exit(1);
}

void MeasureSpeed(const Pack& pack, bool realFiles, int rounds, const TempDir& dir) {
  std::unique_ptr<FileSystemApi> files;
  if (realFiles) {
    files = std::make_unique<PosixFiles>();
  } else {
    files = std::make_unique<DiscardFiles>();
  }
  FilesPlatform platform(*files);
  const std::string viaUnpack = dir.Path() + "/unpacked.bin";
  const std::string viaZlib = dir.Path() + "/inflated.bin";

  std::vector<double> unpackTimes, zlibTimes;
  auto timeUnpack = [&] {
    Stopwatch clock;
    if (Unpack(pack, viaUnpack) != kUnpackOk) Die("UnpackPayload failed on " + pack.name);
    return clock.Seconds();
  };
  auto timeZlib = [&] {
    Stopwatch clock;
    if (!PlainInflate(*files, pack, viaZlib)) Die("plain inflate failed on " + pack.name);
    return clock.Seconds();
  };
  // One untimed round of each warms the caches and checks the results. The
  // order alternates, so neither side always pays for the other's writeback.
  for (int round = -1; round < rounds; ++round) {
    double unpackSeconds, zlibSeconds;
    if (round % 2 == 0) {
      unpackSeconds = timeUnpack();
      zlibSeconds = timeZlib();
    } else {
      zlibSeconds = timeZlib();
      unpackSeconds = timeUnpack();
    }
    if (round < 0) {
      if (realFiles && (FileSize(viaUnpack) != pack.size || FileSize(viaZlib) != pack.size))
        Die("wrong output size for " + pack.name);
    } else {
      unpackTimes.push_back(unpackSeconds);
      zlibTimes.push_back(zlibSeconds);
    }
    if (realFiles) {
      files->RemoveFile(viaUnpack);
      files->RemoveFile(viaZlib);
    }
  }
  // The best round is what the code can do; the median shows how much the
  // machine's other work got in the way.
  const double unpackBest = *std::min_element(unpackTimes.begin(), unpackTimes.end());
  const double zlibBest = *std::min_element(zlibTimes.begin(), zlibTimes.end());
  const double mb = pack.size / 1e6;
  std::printf("  %-16s %-10s %3d rounds  UnpackPayload %8.2f ms (median %8.2f) %6.1f MB/s   "
              "zlib %8.2f ms (median %8.2f) %6.1f MB/s   ratio %.3f\n",
              pack.name.c_str(), realFiles ? "real files" : "discarded", rounds, unpackBest * 1e3,
              Median(unpackTimes) * 1e3, mb / unpackBest, zlibBest * 1e3, Median(zlibTimes) * 1e3, mb / zlibBest,
              zlibBest / unpackBest);
  std::fflush(stdout);
}

// --- memory: one unpack in a child process ---

int PeakChild(int argc, char** argv) {
  // --peak-child <out-dir> htmwc
  // --peak-child <out-dir> file <pack-file> <size>
  if (argc < 4) return 2;
  const std::string outDir = argv[2];
  const std::string which = argv[3];
  std::vector<unsigned char> loaded;
  Pack pack;
  if (which == "htmwc") {
    pack = {"PackClientHtmWc", PackClientHtmWc_Data, PackClientHtmWc.packedSize, PackClientHtmWc.size};
  } else if (which == "file" && argc >= 6) {
    std::ifstream in(argv[4], std::ios::binary);
    loaded.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    pack = {argv[4], loaded.data(), static_cast<std::uint32_t>(loaded.size()),
            static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 10))};
  } else {
    return 2;
  }
  PosixFiles files;
  FilesPlatform platform(files);
  // The pack is read where it lies; have all of it resident before the
  // baseline so only the unpacking's own memory shows as growth.
  unsigned sum = 0;
  for (std::uint32_t i = 0; i < pack.packedSize; i += 512) sum += pack.data[i];
  const bool reset = ResetPeakRss();
  const std::uint64_t rssBefore = ProcStatusKiB("VmRSS");
  const std::uint64_t hwmBefore = ProcStatusKiB("VmHWM");
  const int result = Unpack(pack, outDir + "/peak.bin");
  const std::uint64_t hwmAfter = ProcStatusKiB("VmHWM");
  std::printf("%d %llu %llu %llu %d %u\n", result, static_cast<unsigned long long>(rssBefore),
              static_cast<unsigned long long>(hwmBefore), static_cast<unsigned long long>(hwmAfter), reset ? 1 : 0,
              sum & 1);
  return result == kUnpackOk ? 0 : 1;
}

void MeasurePeak(const std::string& label, std::vector<std::string> args, std::uint32_t size) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) Die("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) Die("fork failed");
  if (child == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    std::_Exit(127);
  }
  ::close(pipeFds[1]);
  std::string output;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  int result = 0, reset = 0;
  unsigned long long rssBefore = 0, hwmBefore = 0, hwmAfter = 0;
  unsigned ignored = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(output.c_str(), "%d %llu %llu %llu %d %u", &result, &rssBefore, &hwmBefore, &hwmAfter, &reset,
                  &ignored) != 6)
    Die("memory child for " + label + " failed: " + output);
  std::printf("  %-16s unpacked %6.1f MB  process peak %7.1f MiB  resident before unpacking %7.1f MiB  "
              "growth while unpacking %6.2f MiB%s\n",
              label.c_str(), size / 1e6, hwmAfter / 1024.0, rssBefore / 1024.0,
              (hwmAfter - std::max(rssBefore, hwmBefore)) / 1024.0,
              reset ? "" : " (peak could not be reset; growth is a lower bound)");
}

}  // namespace
}  // namespace gw::bench

int main(int argc, char** argv) {
  using namespace gw;
  using namespace gw::bench;
  if (argc >= 2 && std::strcmp(argv[1], "--peak-child") == 0) return PeakChild(argc, argv);
  const bool quick = argc >= 2 && std::strcmp(argv[1], "--quick") == 0;

  TempDir dir;
  const Pack htm{"PackClientHtmWc", PackClientHtmWc_Data, PackClientHtmWc.packedSize, PackClientHtmWc.size};

  Stopwatch making;
  const std::string content = GeneratedPayload(kBigSize, 0x5EED);
  const std::vector<unsigned char> packed = Deflate(content);
  const Pack big{"generated 50 MB", packed.data(), static_cast<std::uint32_t>(packed.size()),
                 static_cast<std::uint32_t>(content.size())};
  std::printf("== Unpacking throughput (best round; ratio = zlib time / UnpackPayload time, 1.0 = no overhead)\n");
  std::printf("  packs: PackClientHtmWc %u -> %u bytes; generated %u -> %u bytes (made in %.1f s)\n", htm.packedSize,
              htm.size, big.packedSize, big.size, making.Seconds());
  for (bool realFiles : {true, false}) {
    MeasureSpeed(htm, realFiles, quick ? 5 : 100, dir);
    MeasureSpeed(big, realFiles, quick ? 2 : 7, dir);
  }

  const std::string bigFile = dir.Path() + "/generated.pack";
  {
    std::ofstream out(bigFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    if (!out) Die("cannot write " + bigFile);
  }
  std::printf("== Peak memory of one unpack (child process each; growth = peak during unpacking - resident before)\n");
  MeasurePeak("PackClientHtmWc", {"gw_bench_unpack", "--peak-child", dir.Path(), "htmwc"}, htm.size);
  MeasurePeak("generated 50 MB",
              {"gw_bench_unpack", "--peak-child", dir.Path(), "file", bigFile, std::to_string(big.size)}, big.size);
  return 0;
}
