#pragma once
// Shared pieces of the fuzz targets: the toolkit set up once (the one
// LLVMFuzzerInitialize, in FuzzSupport.cpp: wxInitializer for the whole
// process, asserts of the toolkit made fatal, and its own console output
// silenced unless GW_FUZZ_VERBOSE is set) and a way to stop on a broken rule
// that libFuzzer records as a crash with its input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace gw::fuzz {

// Prints the broken rule and aborts: the input is a finding.
[[noreturn]] void Broken(const char* rule, const std::string& detail = {});

#define GW_FUZZ_CHECK(condition, detail)                     \
  do {                                                       \
    if (!(condition)) ::gw::fuzz::Broken(#condition, detail); \
  } while (0)

// Printable form of bytes for a finding's report.
std::string Escaped(const std::string& bytes, std::size_t limit = 200);

}  // namespace gw::fuzz
