#pragma once
// Narrow (ANSI) paths split and compared a character at a time. In the
// double-byte code pages (932, 936, 949, 950) the second byte of a character
// may be 0x5C, the byte of '\', or an ASCII letter: "表" is 0x95 0x5C in
// code page 932. A byte-wise search for the last backslash then cuts a name
// inside a character, and folding bytes to lower case turns one character
// into another. Every split or comparison of a narrow path goes through here.
#include <cstddef>
#include <functional>
#include <string>

namespace gw {

// Whether a byte starts a two-byte character in the ANSI code page.
using LeadByteTest = std::function<bool(unsigned char)>;

// Position of the last '\' or '/' that is a character of its own;
// std::string::npos when there is none.
std::size_t LastPathSeparator(const std::string& path, const LeadByteTest& isLead);
// ASCII letters folded to lower case, the bytes of double-byte characters as
// they are: Windows compares names without regard to case.
std::string FoldPathCase(const std::string& path, const LeadByteTest& isLead);

// The same in the ANSI code page of the system in use.
std::size_t LastPathSeparator(const std::string& path);
// What follows the last separator; the whole path when there is none.
std::string PathFileName(const std::string& path);
// What precedes the last separator; empty when there is none.
std::string PathFolder(const std::string& path);
bool SamePathIgnoringCase(const std::string& a, const std::string& b);

}  // namespace gw
