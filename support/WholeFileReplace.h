#pragma once
// Writing a whole file in the place of another, safely from an elevated
// process in a folder that other users can write.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/FileSystemApi.h"

namespace gw {

// Tries of a new temporary name when one is taken.
constexpr int kTemporaryNameTries = 16;

// Calls `write` with a new file beside `target` and, when it wrote and the
// file closed cleanly, puts that file in the target's place. False, with the
// target as it was and no temporary file left, when anything fails, and
// without writing anything when the target is a link (reparse point) or a
// file with more than one hard link. On a failure the last error is the
// failing call's.
bool ReplaceWholeFile(const std::string& target, const std::function<bool(FileWriter&)>& write);
// The same with bytes that are all at hand.
bool ReplaceWholeFileWith(const std::string& target, const void* data, std::size_t size);
inline bool ReplaceWholeFileWith(const std::string& target, const std::string& contents) {
  return ReplaceWholeFileWith(target, contents.data(), contents.size());
}

// Whether `target`, a plain file, holds exactly the bytes `write` gives (it is
// handed a writer that compares instead of writing). Nothing is written.
bool HoldsExactly(const std::string& target, const std::function<bool(FileWriter&)>& write);

// "~gw" and eight hex digits from the system's random source, ".tmp": short,
// so that it fits beside any target name.
bool TemporaryName(std::string& name);

}  // namespace gw
