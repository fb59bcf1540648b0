/*
 * Sends every message and question through the platform's box call; only ShowMessage stays silent
 * under no-display.
 */
#include "app/Messages.h"

#include "app/SetupOptions.h"
#include "platform/Platform.h"

namespace gw {

void ShowMessage(const std::string& text) {
  if (Options().noDisplay) return;
  ShowMessageAlways(text);
}

void ShowMessageAlways(const std::string& text) { Os().ui.MessageBox(text, "Message", kBoxOk | kBoxCentre); }

bool AskYesNo(const std::string& question, const std::string& caption, void* parent) {
  // True only when the box returns the Yes answer; any other return value counts as no.
  return Os().ui.MessageBox(question, caption, kBoxYesNo | kBoxIconQuestion, parent) == kAnswerYes;
}

}  // namespace gw
