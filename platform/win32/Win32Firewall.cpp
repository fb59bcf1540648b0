// The Windows Firewall through its COM objects (the INetFwMgr family). The
// handles hold the interface pointers themselves; closing one releases it.
// COM is initialised by the application, not here.
#include "platform/win32/WinApi.h"

#include <ole2.h>
#include <oleauto.h>
#include <netfw.h>

#include "platform/win32/Win32Facilities.h"
#include "platform/win32/WinHandle.h"

namespace gw {

namespace {

using win32::FromRaw;
using win32::ToRaw;

// The published identifiers, spelled out so no import library is needed.
const CLSID kClsidNetFwMgr = {0x304CE942, 0x6E39, 0x40D8, {0x94, 0x3A, 0xB9, 0x13, 0xC4, 0x0C, 0x9C, 0xD4}};
const IID kIidINetFwMgr = {0xF7898AF5, 0xCAC4, 0x4632, {0xA2, 0xEC, 0xDA, 0x06, 0xE5, 0x11, 0x1A, 0xF2}};
const CLSID kClsidNetFwAuthorizedApplication = {
    0xEC9846B3, 0x2762, 0x4A6B, {0xA2, 0x14, 0x6A, 0xCB, 0x60, 0x34, 0x62, 0xD2}};
const IID kIidINetFwAuthorizedApplication = {
    0xB5E64FFA, 0xC2C5, 0x444E, {0xA3, 0x01, 0xFB, 0x5E, 0x00, 0x01, 0x80, 0x50}};

// Reads the raw value kept in a handle back as an interface pointer, with no QueryInterface. The
// handle must therefore have been filled for that same interface. Each caller checks the result
// for null and answers E_POINTER rather than calling through it.
template <typename Interface>
Interface* As(const ComHandle& handle) {
  return FromRaw<Interface*>(handle.get());
}

BSTR AsBstr(const BstrHandle& handle) { return FromRaw<BSTR>(handle.get()); }

class Win32Firewall final : public FirewallApi {
 public:
  // The first step of the chain: manager, then GetLocalPolicy, then GetCurrentProfile. From the
  // profile come the enabled state and the authorized applications collection, which Item, Add and
  // Remove work on. The object is made in-process, and Take moves its one reference into the
  // caller's handle.
  HResult CreateManager(ComHandle& manager) override {
    INetFwMgr* created = nullptr;
    HRESULT hr = ::CoCreateInstance(kClsidNetFwMgr, nullptr, CLSCTX_INPROC_SERVER, kIidINetFwMgr,
                                    reinterpret_cast<void**>(&created));
    return Take(hr, created, manager);
  }

  // Each getter borrows the handle it is given and fills a new handle that owns its own reference.
  // The handle passed in stays owned by the caller and can be closed independently.
  HResult GetLocalPolicy(const ComHandle& manager, ComHandle& policy) override {
    INetFwMgr* self = As<INetFwMgr>(manager);
    if (self == nullptr) return E_POINTER;
    INetFwPolicy* got = nullptr;
    const HRESULT hr = self->get_LocalPolicy(&got);
    return Take(hr, got, policy);
  }

  HResult GetCurrentProfile(const ComHandle& policy, ComHandle& profile) override {
    INetFwPolicy* self = As<INetFwPolicy>(policy);
    if (self == nullptr) return E_POINTER;
    INetFwProfile* got = nullptr;
    const HRESULT hr = self->get_CurrentProfile(&got);
    return Take(hr, got, profile);
  }

  HResult GetFirewallEnabled(const ComHandle& profile, bool& enabled) override {
    INetFwProfile* self = As<INetFwProfile>(profile);
    if (self == nullptr) return E_POINTER;
    VARIANT_BOOL value = VARIANT_FALSE;
    HRESULT hr = self->get_FirewallEnabled(&value);
    // `enabled` is written only on success, so a failing call leaves the caller's value as it was.
    if (SUCCEEDED(hr)) enabled = value != VARIANT_FALSE;
    return hr;
  }

  HResult GetAuthorizedApplications(const ComHandle& profile, ComHandle& applications) override {
    INetFwProfile* self = As<INetFwProfile>(profile);
    if (self == nullptr) return E_POINTER;
    INetFwAuthorizedApplications* got = nullptr;
    const HRESULT hr = self->get_AuthorizedApplications(&got);
    return Take(hr, got, applications);
  }

  // Looks up the collection's entry by image path. The BSTR stays owned by imagePath and is only
  // lent to the call.
  HResult Item(const ComHandle& applications, const BstrHandle& imagePath, ComHandle& application) override {
    INetFwAuthorizedApplications* self = As<INetFwAuthorizedApplications>(applications);
    if (self == nullptr) return E_POINTER;
    INetFwAuthorizedApplication* got = nullptr;
    const HRESULT hr = self->Item(AsBstr(imagePath), &got);
    return Take(hr, got, application);
  }

  HResult GetEnabled(const ComHandle& application, bool& enabled) override {
    INetFwAuthorizedApplication* self = As<INetFwAuthorizedApplication>(application);
    if (self == nullptr) return E_POINTER;
    VARIANT_BOOL value = VARIANT_FALSE;
    HRESULT hr = self->get_Enabled(&value);
    if (SUCCEEDED(hr)) enabled = value != VARIANT_FALSE;
    return hr;
  }

  // A new entry is empty until PutProcessImageFileName and PutName fill it. It then joins the
  // collection through Add.
  HResult CreateAuthorizedApplication(ComHandle& application) override {
    INetFwAuthorizedApplication* created = nullptr;
    HRESULT hr = ::CoCreateInstance(kClsidNetFwAuthorizedApplication, nullptr, CLSCTX_INPROC_SERVER,
                                    kIidINetFwAuthorizedApplication, reinterpret_cast<void**>(&created));
    return Take(hr, created, application);
  }

  HResult PutProcessImageFileName(const ComHandle& application, const BstrHandle& path) override {
    INetFwAuthorizedApplication* self = As<INetFwAuthorizedApplication>(application);
    return self == nullptr ? E_POINTER : self->put_ProcessImageFileName(AsBstr(path));
  }

  HResult PutName(const ComHandle& application, const BstrHandle& name) override {
    INetFwAuthorizedApplication* self = As<INetFwAuthorizedApplication>(application);
    return self == nullptr ? E_POINTER : self->put_Name(AsBstr(name));
  }

  HResult Add(const ComHandle& applications, const ComHandle& application) override {
    INetFwAuthorizedApplications* self = As<INetFwAuthorizedApplications>(applications);
    INetFwAuthorizedApplication* entry = As<INetFwAuthorizedApplication>(application);
    // Both handles are checked, so a missing collection or entry gives E_POINTER before any COM
    // call.
    return self == nullptr || entry == nullptr ? E_POINTER : self->Add(entry);
  }

  HResult Remove(const ComHandle& applications, const BstrHandle& imagePath) override {
    INetFwAuthorizedApplications* self = As<INetFwAuthorizedApplications>(applications);
    return self == nullptr ? E_POINTER : self->Remove(AsBstr(imagePath));
  }

  // SysAllocString copies up to the first null character, so text after an embedded null is
  // dropped. Passing `this` binds the handle to this object, so closing it comes back to CloseRaw.
  BstrHandle AllocString(const std::wstring& text) override {
    return BstrHandle(ToRaw(::SysAllocString(text.c_str())), this);
  }

  // SysStringLen counts characters, not bytes, and gives 0 for a null BSTR.
  std::uint32_t StringLength(const BstrHandle& text) override { return ::SysStringLen(AsBstr(text)); }

  // Closing frees a string or drops one COM reference. Any other kind of handle is ignored here.
  void CloseRaw(HandleKind kind, RawHandle raw) override {
    if (kind == HandleKind::Bstr) {
      ::SysFreeString(FromRaw<BSTR>(raw));
    } else if (kind == HandleKind::ComObject) {
      FromRaw<IUnknown*>(raw)->Release();
    }
  }

 private:
  // Hands a reference obtained by a call to the caller's handle (the call is
  // made before, so that `object` holds its result). A call that succeeds
  // without an object leaves the handle empty.
  template <typename Interface>
  HResult Take(HRESULT hr, Interface* object, ComHandle& handle) {
    // On failure, a reference the call may still have returned is released, so nothing leaks. The
    // caller's handle is left untouched.
    if (FAILED(hr)) {
      if (object != nullptr) object->Release();
      return hr;
    }
    // On success the single reference now belongs to the handle; closing it later calls Release
    // once through CloseRaw. A null object still goes into the handle, leaving it empty.
    handle = ComHandle(ToRaw(object), this);
    return hr;
  }
};

}  // namespace

FirewallApi& Win32FirewallApi() {
  // A function-local static is built on the first call, and its initialisation is thread-safe.
  // Every later call returns the same object.
  static Win32Firewall firewall;
  return firewall;
}

}  // namespace gw
