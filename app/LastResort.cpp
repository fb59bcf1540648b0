#include "app/LastResort.h"

#include <exception>

#include "common/ExitCodes.h"
#include "common/Messages.h"
#include "common/SetupLog.h"
#include "platform/Platform.h"

namespace gw {

namespace {

// Set while a failure is being reported: a second one met on the way (the
// box's own loop, a second failed allocation) ends the process at once.
bool reporting = false;

struct Reporting {
  Reporting() { reporting = true; }
  ~Reporting() { reporting = false; }
};

[[noreturn]] void OnTerminate() { EndOnUnexpectedFailure(CurrentExceptionText()); }

}  // namespace

std::string CurrentExceptionText() {
  if (!std::current_exception()) return "no exception";
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

void EndOnUnexpectedFailure(const std::string& what) {
  if (!reporting) {
    Reporting guard;
    try {
      AppendLog(nullptr, Format("\nERROR - Setup ended on an unexpected failure (%s); exit code %d.\n", what.c_str(),
                                static_cast<int>(kExitUnexpectedFailure)));
      ShowMessage("  **ERROR:  Setup ended on an unexpected failure (" + what +
                  ").  The setup log holds every step that was made.");
    } catch (...) {
      // Nothing more can be said; the exit code still tells.
    }
    EndProcess(kExitUnexpectedFailure);
  }
  EndProcess(kExitUnexpectedFailure);
}

void InstallLastResort() { std::set_terminate(OnTerminate); }

}  // namespace gw
