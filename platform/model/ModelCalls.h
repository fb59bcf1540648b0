#pragma once
// The one list of the model's call names: every name a model call records,
// and so every name a test may fail, count or look for. A name outside it is
// a misspelling, and the model refuses it.
#include <string_view>
#include <vector>

namespace gw::model {

enum class CallKind {
  Win32,      // fails with a Windows error code, which becomes the last error
  Socket,     // fails with a Winsock error code
  Com,        // the firewall's COM calls and its string allocation: fail with an HRESULT
  Recorded,   // recorded in the call list, never made to fail
};

struct ModelCall {
  std::string_view name;
  CallKind kind;
};

// Every call name of the model, once.
const std::vector<ModelCall>& ModelCalls();

// Whether `name` is listed; its kind through `kind`.
bool FindModelCall(std::string_view name, CallKind* kind = nullptr);

}  // namespace gw::model
