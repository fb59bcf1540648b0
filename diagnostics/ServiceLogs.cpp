#include "diagnostics/ServiceLogs.h"

#include "common/SetupLog.h"
#include "platform/Platform.h"

namespace gw {

void ShowServiceLog(TextView& view, const std::string& fileName) {
  const std::string path = Os().system.SystemDirectory() + "\\LogFiles\\Glintwatch\\" + fileName;
  // Read in 1024-byte pieces, each overwriting the last; what is shown is the
  // last piece, up to its first zero byte.
  char piece[1025] = {};
  bool anyBytes = false;
  if (auto reader = Os().files.OpenForRead(path)) {
    while (std::size_t got = reader->Read(piece, 1024)) {
      piece[got] = '\0';
      anyBytes = true;
    }
  }
  AppendLog(&view, Format("  %s:  %s\n", fileName.c_str(), anyBytes ? piece : "[EMPTY]"));
}

}  // namespace gw
