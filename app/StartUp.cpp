#include "app/StartUp.h"


#include "common/ExitCodes.h"
#include "common/Messages.h"
#include "common/SetupLog.h"
#include "common/Version.h"
#include "platform/Platform.h"
#include "support/SystemChecks.h"

namespace gw {

namespace {

[[noreturn]] void EndWithoutLock(std::uint32_t waitedMs) {
  // The log belongs to the run that holds the lock: one line is added, on
  // a line of its own, and nothing is removed.
  AppendLog(nullptr, Format("\nAnother Glintwatch setup was still running after %u seconds; this setup ended "
                            "without changing anything (exit code %d).\n",
                            waitedMs / 1000, static_cast<int>(kExitSetupBusy)));
  ShowMessage(
      "  **ERROR:  Another Glintwatch setup is still running.  Please start this setup again once it has finished.");
  EndProcess(kExitSetupBusy);
}

}  // namespace

SetupLock BeginSetup() {
  SetupLock lock = TakeSetupLock();
  if (!lock.held) EndWithoutLock(lock.waitedMs);

  // Every run starts a fresh setup log.
  const std::string logPath = SetupLogPath();
  if (!logPath.empty()) Os().files.RemoveFile(logPath);
  AppendLog(nullptr, Format("Starting Glintwatch Service Installer (v%d.%d) (%s)\n", kVersionMajor, kVersionMinor,
                            Os().system.LocalDateTimeText().c_str()));
  AppendLog(nullptr, Format("  %s %s\n", Os().system.OsDescription().c_str(), IsWow64() ? "64-bit" : "32-bit"));
  if (lock.waitedMs > 0) {
    const unsigned seconds = (lock.waitedMs + 999) / 1000;
    AppendLog(nullptr, Format("  Waited %u second%s for another Glintwatch setup to finish\n", seconds,
                              seconds == 1 ? "" : "s"));
  }
  AppendLog(nullptr, "  Glintwatch DLL Install Files Included");
  return lock;
}

}  // namespace gw
