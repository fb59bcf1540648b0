#include "platform/NarrowPath.h"

#include "platform/Platform.h"

namespace gw {

namespace {

LeadByteTest SystemLeadBytes() {
  SystemApi& system = Os().system;
  return [&system](unsigned char byte) { return system.IsLeadByte(byte); };
}

}  // namespace

// Forward, a character at a time: only from the start is it known whether
// a byte is the first or the second of a character. A lead byte at the very
// end has no second byte and stands alone.
std::size_t LastPathSeparator(const std::string& path, const LeadByteTest& isLead) {
  std::size_t last = std::string::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(path[i]);
    if (isLead(byte) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (byte == '\\' || byte == '/') last = i;
  }
  return last;
}

std::string FoldPathCase(const std::string& path, const LeadByteTest& isLead) {
  std::string folded = path;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(folded[i]);
    if (isLead(byte) && i + 1 < folded.size()) {
      ++i;
      continue;
    }
    if (byte >= 'A' && byte <= 'Z') folded[i] = static_cast<char>(byte - 'A' + 'a');
  }
  return folded;
}

std::size_t LastPathSeparator(const std::string& path) { return LastPathSeparator(path, SystemLeadBytes()); }

std::string PathFileName(const std::string& path) {
  const std::size_t cut = LastPathSeparator(path);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string PathFolder(const std::string& path) {
  const std::size_t cut = LastPathSeparator(path);
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool SamePathIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  const LeadByteTest isLead = SystemLeadBytes();
  return FoldPathCase(a, isLead) == FoldPathCase(b, isLead);
}

}  // namespace gw
