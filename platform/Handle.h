#pragma once
// One owning wrapper per kind of system handle. The raw value is opaque to the
// logic; the facility that handed it out knows how to close it.
#include <cstdint>
#include <utility>

namespace gw {

enum class HandleKind {
  Service,     // service manager or service
  RegistryKey,
  Socket,
  Token,
  Process,
  CertStore,
  CryptMsg,
  Certificate,
  ComObject,
  Bstr,
  Mutex,
};

using RawHandle = std::uintptr_t;

class HandleCloser {
 public:
  virtual void CloseRaw(HandleKind kind, RawHandle raw) = 0;

 protected:
  ~HandleCloser() = default;
};

template <HandleKind Kind>
class Handle {
 public:
  Handle() = default;
  Handle(RawHandle raw, HandleCloser* closer) : raw_(raw), closer_(raw ? closer : nullptr) {}
  ~Handle() { Close(); }

  Handle(Handle&& other) noexcept : raw_(other.raw_), closer_(other.closer_) { other.raw_ = 0; }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      raw_ = std::exchange(other.raw_, 0);
      closer_ = other.closer_;
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  // Closing is explicit where the order of effects matters; the destructor
  // only catches what a path forgot.
  void Close() {
    if (raw_ != 0 && closer_ != nullptr) closer_->CloseRaw(Kind, raw_);
    raw_ = 0;
  }
  RawHandle get() const { return raw_; }
  explicit operator bool() const { return raw_ != 0; }

 private:
  RawHandle raw_ = 0;
  HandleCloser* closer_ = nullptr;
};

using ServiceHandle = Handle<HandleKind::Service>;
using KeyHandle = Handle<HandleKind::RegistryKey>;
using SocketHandle = Handle<HandleKind::Socket>;
using TokenHandle = Handle<HandleKind::Token>;
using ProcessHandle = Handle<HandleKind::Process>;
using CertStoreHandle = Handle<HandleKind::CertStore>;
using CryptMsgHandle = Handle<HandleKind::CryptMsg>;
using CertificateHandle = Handle<HandleKind::Certificate>;
using ComHandle = Handle<HandleKind::ComObject>;
using BstrHandle = Handle<HandleKind::Bstr>;
using MutexHandle = Handle<HandleKind::Mutex>;

}  // namespace gw
