#pragma once
// The program reaches Windows only through these facilities. The real ones
// live in platform/win32; tests use the in-memory model instead.
#include "platform/FileSystemApi.h"
#include "platform/FirewallApi.h"
#include "platform/InUseScope.h"
#include "platform/RegistryApi.h"
#include "platform/ServiceApi.h"
#include "platform/SocketApi.h"
#include "platform/SystemApi.h"
#include "platform/TrustApi.h"
#include "platform/UiApi.h"

namespace gw {

struct Platform {
  SystemApi& system;
  FileSystemApi& files;
  ServiceApi& services;
  RegistryApi& registry;
  SocketApi& sockets;
  FirewallApi& firewall;
  TrustApi& trust;
  UiApi& ui;
};

// The facilities in use. A PlatformScope sets them (the program once at
// start-up, each test its own model); Os() aborts when none is in use.
Platform& Os();

// Makes `platform` the facilities in use until the scope ends, then puts
// back what was in use before: a model made inside another one's lifetime
// leaves the outer model in use when it goes. Scopes end in the reverse
// order they began, as locals and members do; any other order is a fault
// and stops the process.
class [[nodiscard]] PlatformScope {
 public:
  explicit PlatformScope(Platform& platform);

 private:
  InUseScope<Platform> inUse_;
};

// MultiByteToWideChar(CP_ACP) of a narrow path or name, through the system
// facility in use.
std::wstring AnsiToWide(const std::string& text);

// Ends the process with `code` through the system facility in use. Callers
// that must not return use this rather than the facility's own call: the
// compiler cannot tell that a call through the interface never returns.
[[noreturn]] void EndProcess(int code);

// Called with the exit code at every end of the process, before it ends,
// whoever ends it: the setup log gets its closing line there. One at a time;
// an end met while it runs does not call it again. Each facility's
// ExitProcess calls NoteProcessEnd first.
using ProcessEndNote = void (*)(int code);
void NoteProcessEnd(int code);

// Makes `note` the one called at the end of the process until the scope
// ends, then puts back the one before (none at first).
class [[nodiscard]] ProcessEndNoteScope {
 public:
  explicit ProcessEndNoteScope(ProcessEndNote note);
  ~ProcessEndNoteScope();
  ProcessEndNoteScope(const ProcessEndNoteScope&) = delete;
  ProcessEndNoteScope& operator=(const ProcessEndNoteScope&) = delete;

 private:
  const ProcessEndNote previous_;
};

// The real Windows facilities (platform/win32) in the product.
Platform& Win32Platform();

}  // namespace gw
