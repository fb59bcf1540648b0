#include "platform/Platform.h"

#include <cstdio>
#include <cstdlib>

namespace gw {

namespace {
Platform* current = nullptr;

[[noreturn]] void Fault(const char* what) {
  std::fputs(what, stderr);
  std::abort();
}
}  // namespace

Platform& Os() {
  if (current == nullptr) Fault("platform used before it was installed\n");
  return *current;
}

PlatformScope::PlatformScope(Platform& platform) : platform_(&platform), previous_(current) { current = platform_; }

PlatformScope::~PlatformScope() {
  if (current != platform_) Fault("platform scopes ended out of order\n");
  current = previous_;
}

std::wstring AnsiToWide(const std::string& text) { return Os().system.AnsiToWide(text); }

namespace {
ProcessEndNote processEndNote = nullptr;
bool noting = false;
}  // namespace

void NoteProcessEnd(int code) {
  if (processEndNote == nullptr || noting) return;
  noting = true;
  try {
    processEndNote(code);
  } catch (...) {
    // The process ends all the same; its exit code still tells.
  }
  noting = false;
}

ProcessEndNoteScope::ProcessEndNoteScope(ProcessEndNote note) : previous_(processEndNote) { processEndNote = note; }

ProcessEndNoteScope::~ProcessEndNoteScope() { processEndNote = previous_; }

void EndProcess(int code) {
  Os().system.ExitProcess(code);
  std::abort();  // a facility whose ExitProcess returned
}

bool ReadWholeFile(FileSystemApi& fs, const std::string& path, std::string& contents) {
  auto reader = fs.OpenForRead(path);
  if (!reader) return false;
  contents.clear();
  char buffer[4096];
  while (std::size_t n = reader->Read(buffer, sizeof buffer)) contents.append(buffer, n);
  return true;
}

std::uint32_t LoopbackAddress() {
  // 127.0.0.1 in network byte order, whatever the host's order.
  const unsigned char bytes[4] = {127, 0, 0, 1};
  std::uint32_t value;
  static_assert(sizeof value == sizeof bytes);
  __builtin_memcpy(&value, bytes, sizeof value);
  return value;
}

std::string DatagramSource::DottedAddress() const {
  unsigned char bytes[4];
  __builtin_memcpy(bytes, &address, sizeof bytes);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

}  // namespace gw
