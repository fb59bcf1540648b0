#pragma once
// Message boxes: caption "Message", OK, centred, no parent.
#include <string>

namespace gw {

// Shown only when no-display is off.
void ShowMessage(const std::string& text);
// Shown in every mode.
void ShowMessageAlways(const std::string& text);
// A Yes/No question with the question icon; true for Yes.
bool AskYesNo(const std::string& question, const std::string& caption, void* parent = nullptr);

}  // namespace gw
