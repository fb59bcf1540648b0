#pragma once
// Message boxes answered from a script, and a pump tests can hook.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/UiApi.h"

namespace gw::model {

// A message box as the program asked for it, parent included.
struct ShownBox {
  std::string text;
  std::string caption;
  long style = 0;
  void* parent = nullptr;
};

class ScriptedUi : public UiApi {
 public:
  std::vector<ShownBox> boxes;
  // Answers for the next boxes in order; when empty an OK box answers OK and a
  // question answers Yes.
  std::deque<int> answers;
  // Called on each pump (UI tests let the toolkit run here).
  std::function<void()> onPump;
  // Called when a box is shown, before it is answered.
  std::function<void(const ShownBox&)> onBox;
  int pumps = 0;
  // When set, pumps and boxes also go to this (the native program shows real boxes).
  UiApi* passTo = nullptr;

  void Pump() override {
    ++pumps;
    if (onPump) onPump();
    if (passTo != nullptr) passTo->Pump();
  }
  int ShowBox(const std::string& text, const std::string& caption, long style, void* parent) override {
    boxes.push_back({text, caption, style, parent});
    if (passTo != nullptr) return passTo->ShowBox(text, caption, style, parent);
    if (onBox) onBox(boxes.back());
    if (!answers.empty()) {
      int answer = answers.front();
      answers.pop_front();
      return answer;
    }
    return (style & kBoxYesNo) == kBoxYesNo ? kAnswerYes : kAnswerOk;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes) texts.push_back(box.text);
    return texts;
  }
};

}  // namespace gw::model
