#include "diagnostics/ServiceLogs.h"

#include <memory>

#include "common/SetupLog.h"
#include "common/Transcript.h"
#include "platform/Platform.h"
#include "support/SystemPaths.h"

namespace gw {

void ShowServiceLog(TextView& view, const std::string& fileName) {
  // Without the system directory there is no log to read (and no path to
  // aim at the drive's root).
  std::string path;
  std::unique_ptr<FileReader> reader;
  if (SystemFilePath("\\LogFiles\\Glintwatch\\" + fileName, path)) reader = Os().files.OpenForRead(path);
  // Read in 1024-byte pieces, each overwriting the last; what is shown is the
  // last piece, up to its first zero byte.
  char piece[1025] = {};
  bool anyBytes = false;
  if (reader) {
    while (std::size_t got = reader->Read(piece, 1024)) {
      piece[got] = '\0';
      anyBytes = true;
    }
  }
  Transcript(view).Text(Format("  %s:  %s\n", fileName.c_str(), anyBytes ? piece : "[EMPTY]"));
}

}  // namespace gw
