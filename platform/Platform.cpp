/*
 * Keeps the pointer to the platform in use and the one process-end note. Os() aborts while no
 * PlatformScope has set the platform. EndProcess goes through the system facility, whose
 * ExitProcess calls NoteProcessEnd before the process ends.
 */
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

namespace {
ProcessEndNote processEndNote = nullptr;
// Set while the note runs: if the note itself ends the process, NoteProcessEnd returns at once
// instead of calling it again.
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
  // Cleared after an exception as well, since the catch swallows it, so a later end still calls
  // the note.
  noting = false;
}

// Unlike PlatformScope, there is no order check; the destructor simply restores the note that was
// set before.
ProcessEndNoteScope::ProcessEndNoteScope(ProcessEndNote note) : previous_(processEndNote) { processEndNote = note; }

ProcessEndNoteScope::~ProcessEndNoteScope() { processEndNote = previous_; }

void EndProcess(int code) {
  Os().system.ExitProcess(code);
  std::abort();  // a facility whose ExitProcess returned
}

}  // namespace gw
