/*
 * Sends the setup's message boxes and yes/no questions to the platform's UI; ShowMessage shows
 * nothing when the no-display option is set.
 */
#include "common/Messages.h"

#include "common/SetupOptions.h"
#include "platform/Platform.h"

namespace gw {

void ShowMessage(const std::string& text) {
  if (Options().noDisplay) return;
  ShowMessageAlways(text);
}

void ShowMessageAlways(const std::string& text) { Os().ui.ShowBox(text, "Message", kBoxOk | kBoxCentre); }

bool AskYesNo(const std::string& question, const std::string& caption, void* parent) {
  return Os().ui.ShowBox(question, caption, kBoxYesNo | kBoxIconQuestion, parent) == kAnswerYes;
}

}  // namespace gw
