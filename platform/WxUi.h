#pragma once
#include "platform/UiApi.h"

namespace gw {

// The toolkit's own message boxes and event pump.
class WxUi : public UiApi {
 public:
  void Pump() override;
  int ShowBox(const std::string& text, const std::string& caption, long style, void* parent) override;
};

}  // namespace gw
