#include "engine/SuiteRestore.h"

#include <cctype>
#include <utility>

#include "common/SetupLog.h"
#include "engine/RunContext.h"
#include "platform/ErrorCodes.h"
#include "platform/Platform.h"
#include "support/Authenticity.h"
#include "support/ServiceControl.h"
#include "support/Suite.h"
#include "support/SystemPaths.h"

namespace gw {

namespace {

// The earlier GlntWchA.exe waits under this name beside its place.
constexpr const char* kAsideSuffix = ".gwold";

std::string AsideOf(const std::string& servicePath) {
  return servicePath.empty() ? std::string() : servicePath + kAsideSuffix;
}

}  // namespace

std::string ErrorWithText(std::uint32_t error) {
  std::string text;
  if (!Os().system.SystemErrorText(error, text)) text.clear();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return Format("error %lu%s%s", static_cast<unsigned long>(error), text.empty() ? "" : ": ", text.c_str());
}

SuiteRestore::SuiteRestore(RunContext& run, std::string servicePath, bool earlierService)
    : run_(run),
      servicePath_(std::move(servicePath)),
      asidePath_(AsideOf(servicePath_)),
      earlierService_(earlierService) {}

SuiteRestore::~SuiteRestore() {
  try {
    Restore();
  } catch (...) {
    // The run is ending on another failure already; that one tells.
  }
}

bool SuiteRestore::KeepEarlierAside() {
  FileSystemApi& files = Os().files;
  if (servicePath_.empty() || !files.FileExists(servicePath_)) {
    inPlace_ = InPlace::None;
    return true;
  }
  if (!files.RenameOver(servicePath_, asidePath_)) return false;
  asideKept_ = true;
  inPlace_ = InPlace::None;
  return true;
}

void SuiteRestore::Release() {
  done_ = true;
  // Also one that a run killed before its end left behind.
  if (!asidePath_.empty()) Os().files.RemoveFile(asidePath_);
  asideKept_ = false;
}

bool SuiteRestore::EarlierBackInPlace() {
  if (!asideKept_ || !Os().files.RenameOver(asidePath_, servicePath_)) return false;
  asideKept_ = false;
  inPlace_ = InPlace::Earlier;
  return true;
}

bool SuiteRestore::RunFromFileInPlace(std::string& reason) {
  if (servicePath_.empty() || inPlace_ == InPlace::None || !Os().files.FileExists(servicePath_)) {
    reason = "there is no GlntWchA.exe to run";
    return false;
  }
  if (VerifyFileAuthenticity(servicePath_.c_str()) == 0) {
    reason = "\"" + servicePath_ + "\" failed its authenticity check";
    return false;
  }
  ServiceHandle manager = OpenServiceManager();
  if (!manager) {
    reason = "the service control manager cannot be opened (" + ErrorWithText(Os().system.LastError()) + ")";
    return false;
  }
  // The entry is there when the run got as far as creating it.
  ServiceHandle service = OpenSuiteService(manager, kServiceA);
  if (!service) service = CreateSuiteService(manager, servicePath_);
  if (!service) {
    reason = "GlntWchA cannot be created (" + ErrorWithText(Os().system.LastError()) + ")";
    return false;
  }
  if (!StartSuiteService(service)) {
    const std::uint32_t error = Os().system.LastError();
    if (error != kErrorServiceAlreadyRunning) {
      reason = "GlntWchA cannot be started (" + ErrorWithText(error) + ")";
      return false;
    }
  }
  return true;
}

void SuiteRestore::Restore() {
  if (done_) return;
  done_ = true;
  // The system directory could not be read when the run began its changes.
  if (servicePath_.empty() && SharedSystemFilePath("\\GlntWchA.exe", servicePath_)) asidePath_ = AsideOf(servicePath_);
  // The earlier file goes back to its place unless the new one took it.
  if (inPlace_ != InPlace::New) EarlierBackInPlace();
  if (!earlierService_) return;

  std::string reason;
  bool restored = RunFromFileInPlace(reason);
  // A new GlntWchA that does not run gives way to the earlier one.
  if (!restored && EarlierBackInPlace()) restored = RunFromFileInPlace(reason);
  const char* which = inPlace_ == InPlace::New ? "new" : "earlier";
  if (restored) Release();

  run_.transcript.Leave(TextStyle::Normal);
  run_.transcript.Text(restored ? Format("\nGlintwatch service restored: GlntWchA runs from the %s GlntWchA.exe\n", which)
                                : "\nERROR - Glintwatch service not restored: " + reason + "\n");
}

}  // namespace gw
