#pragma once
// Owning wrappers for the Windows handles that live only inside this layer
// (file handles, SIDs, LocalAlloc'ed buffers, keys and service handles held
// for one call). One template, one traits struct per kind. Closing keeps the
// thread's last error, so an error read after a failed call survives the
// clean-up that follows it.
#include <utility>

#include "platform/Handle.h"
#include "platform/win32/WinApi.h"

namespace gw::win32 {

// Runs a clean-up call without letting it change GetLastError.
template <typename Close>
void KeepingLastError(Close close) {
  const DWORD saved = ::GetLastError();
  close();
  ::SetLastError(saved);
}

template <typename Traits>
class UniqueWinHandle {
 public:
  using Type = typename Traits::Type;

  UniqueWinHandle() = default;
  explicit UniqueWinHandle(Type value) : value_(value) {}
  ~UniqueWinHandle() { reset(); }

  UniqueWinHandle(UniqueWinHandle&& other) noexcept : value_(other.release()) {}
  UniqueWinHandle& operator=(UniqueWinHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueWinHandle(const UniqueWinHandle&) = delete;
  UniqueWinHandle& operator=(const UniqueWinHandle&) = delete;

  Type get() const { return value_; }
  explicit operator bool() const { return value_ != Traits::Invalid(); }
  // For calls that return the handle through a pointer.
  Type* put() {
    reset();
    return &value_;
  }
  Type release() { return std::exchange(value_, Traits::Invalid()); }
  void reset(Type value = Traits::Invalid()) {
    Type old = std::exchange(value_, value);
    if (old != Traits::Invalid()) KeepingLastError([old] { Traits::Close(old); });
  }

 private:
  Type value_ = Traits::Invalid();
};

struct FileHandleTraits {
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::CloseHandle(h); }
};
struct KernelHandleTraits {  // processes, tokens, threads: NULL when empty
  using Type = HANDLE;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::CloseHandle(h); }
};
struct RegKeyTraits {
  using Type = HKEY;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::RegCloseKey(h); }
};
struct SidTraits {  // from AllocateAndInitializeSid
  using Type = PSID;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::FreeSid(h); }
};
struct LocalMemoryTraits {  // from FORMAT_MESSAGE_ALLOCATE_BUFFER and the like
  using Type = HLOCAL;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::LocalFree(h); }
};

using UniqueFile = UniqueWinHandle<FileHandleTraits>;
using UniqueKernelHandle = UniqueWinHandle<KernelHandleTraits>;
using UniqueRegKey = UniqueWinHandle<RegKeyTraits>;
using UniqueSid = UniqueWinHandle<SidTraits>;
using UniqueLocalMemory = UniqueWinHandle<LocalMemoryTraits>;

// The platform's opaque handles carry the Windows value as an integer.
template <typename T>
RawHandle ToRaw(T value) {
  return reinterpret_cast<RawHandle>(value);
}
template <typename T>
T FromRaw(RawHandle raw) {
  return reinterpret_cast<T>(raw);
}

}  // namespace gw::win32
