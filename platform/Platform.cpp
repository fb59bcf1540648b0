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

PlatformScope::PlatformScope(Platform& platform) : inUse_(current, platform, "platform") {}

std::wstring AnsiToWide(const std::string& text) { return Os().system.AnsiToWide(text); }

void EndProcess(int code) {
  Os().system.ExitProcess(code);
  std::abort();  // a facility whose ExitProcess returned
}

}  // namespace gw
