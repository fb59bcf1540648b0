// The text of a service's own log through ShowServiceLog, which quotes its
// last piece in the test output.
//
// Rule checked: the line is "  <name>:  " followed by the bytes after the
// last whole 1024-byte block (the last 1024 when the size is a multiple of
// 1024) up to their first zero byte, or "[EMPTY]" for a missing or empty
// file, and a line end; the view is back in the normal style.
//
// Input: a choice byte (which service, file present or not), then the log.
#include <algorithm>
#include <cstdint>
#include <string>

#include "diagnostics/ServiceLogs.h"
#include "fuzz/FuzzSupport.h"
#include "platform/model/ModelPlatform.h"
#include "tests/support/RecordingView.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gw;
  using namespace gw::fuzz;
  FuzzedDataProvider input(data, size);
  const std::string name = input.ConsumeBool() ? "GlntWchA.log" : "GlntWchB.log";
  const bool present = input.ConsumeBool();
  const std::string log = input.ConsumeRemainingBytesAsString();

  model::ModelPlatform os;
  if (present) os.files.AddFile(os.system.systemDirectory + "\\LogFiles\\Glintwatch\\" + name, log);

  testing::RecordingView view;
  ShowServiceLog(view, name);

  std::string shown = "[EMPTY]";
  if (present && !log.empty()) {
    const std::size_t tail = log.size() % 1024 == 0 ? 1024 : log.size() % 1024;
    const std::string piece = log.substr(log.size() - tail);
    shown = piece.substr(0, std::min(piece.find('\0'), piece.size()));
  }
  const std::string expected = "  " + name + ":  " + shown + "\n";
  GW_FUZZ_CHECK(view.Text() == expected,
                "shown \"" + Escaped(view.Text()) + "\"\nexpected \"" + Escaped(expected) + "\"");
  GW_FUZZ_CHECK(view.CurrentStyle() == TextStyle::Normal, "");
  return 0;
}
