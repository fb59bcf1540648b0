#include "fuzz/FuzzSupport.h"

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgout.h>

#include <cstdio>
#include <cstdlib>

namespace gw::fuzz {

namespace {

class SilentOutput : public wxMessageOutput {
 protected:
  void Output(const wxString&) override {}
};

// A toolkit assert is a broken contract: stop with the input in hand instead
// of asking on the console whether to go on.
void AssertIsFatal(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  std::fprintf(stderr, "toolkit assert failed: %s:%d in %s: %s (%s)\n", static_cast<const char*>(file.utf8_str()),
               line, static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
               static_cast<const char*>(msg.utf8_str()));
  std::abort();
}

void InitToolkit() {
  static wxInitializer* initializer = nullptr;
  if (initializer != nullptr) return;
  initializer = new wxInitializer;  // lives as long as the process
  if (!initializer->IsOk()) {
    std::fprintf(stderr, "cannot initialise the toolkit\n");
    std::exit(1);
  }
  wxSetAssertHandler(AssertIsFatal);
  if (std::getenv("GW_FUZZ_VERBOSE") == nullptr) {
    delete wxMessageOutput::Set(new SilentOutput);
    wxLog::EnableLogging(false);
  }
}

}  // namespace

void Broken(const char* rule, const std::string& detail) {
  std::fprintf(stderr, "\n*** broken rule: %s\n%s\n", rule, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string Escaped(const std::string& bytes, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (bytes.size() > limit) out += "...(" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

}  // namespace gw::fuzz

// libFuzzer calls it once before the first input, in every target.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gw::fuzz::InitToolkit();
  return 0;
}
