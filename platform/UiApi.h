#pragma once
// Message boxes and letting pending user-interface events through. In the
// program these are the toolkit's own; tests answer boxes from a script.
#include <string>

namespace gw {

// Styles and answers, with the toolkit's values.
constexpr long kBoxOk = 0x00000004;
constexpr long kBoxYesNo = 0x00000002 | 0x00000008;
constexpr long kBoxCentre = 0x00000001;
constexpr long kBoxIconQuestion = 0x00000400;
constexpr int kAnswerYes = 2;
constexpr int kAnswerOk = 4;
constexpr int kAnswerNo = 8;
constexpr int kAnswerCancel = 16;

class UiApi {
 public:
  virtual ~UiApi() = default;
  // wxYield: pending events once, then one idle round.
  virtual void Pump() = 0;
  // wxMessageBox; `parent` is an opaque window or null.
  virtual int ShowBox(const std::string& text, const std::string& caption, long style,
                         void* parent = nullptr) = 0;
};

}  // namespace gw
