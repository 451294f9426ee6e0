// The editor library's service registry: a client asks for a service id and
// a version; the request goes to every provider registered for the id, and a
// provider whose version matches fills in an interface. Service n travels as
// event n + 1 over the event manager. Versions compare by their high 16 bits
// (major.minor) only.
#pragma once

#include <cstdint>

#include "ide/editor/kernel/event_manager.h"

namespace edit_kernel {

enum EditorServiceId : uint32_t {
  kServiceKeyboardFrame = 11,
  kServiceKeyboardChild = 12,
  kServiceOS = 34,
  kServiceRegistry = 45,
};

inline bool SameServiceVersion(uint32_t a, uint32_t b) { return (a >> 16) == (b >> 16); }

struct ApiRequest {
  uint32_t eventId;  // service id + 1; handlers may steer the dispatch through it
  uint8_t acquire;   // 1 asks for an interface, 0 hands one back
  uint32_t version;
  void *interface;   // out on acquire (starts null), in on release
  uintptr_t parameter;
};

// A provider is an event handler of its service's event: the record it is
// called with is an ApiRequest (ApiRequestOf gives it).
using ApiProvider = EventFunction;
inline ApiRequest *ApiRequestOf(void *record) { return static_cast<ApiRequest *>(record); }

class IDEAPI {
 public:
  virtual void *QueryApi(uintptr_t parameter, uint32_t version, uint32_t serviceId) = 0;
  virtual void ReleaseApi(void *interface, uint32_t serviceId) = 0;
  virtual void RegisterProvider(void *context, ApiProvider provider, uint32_t serviceId) = 0;
  virtual void UnregisterProvider(void *context, ApiProvider provider, uint32_t serviceId) = 0;
  // The pre hook runs before every provider, the post hook after them.
  virtual void RegisterHooks(void *postContext, ApiProvider postHook, void *preContext, ApiProvider preHook,
                             uint32_t serviceId) = 0;
  virtual void UnregisterHooks(void *postContext, ApiProvider postHook, void *preContext, ApiProvider preHook,
                               uint32_t serviceId) = 0;

 protected:
  ~IDEAPI() = default;
};

// The process's registry, made (with its event manager) on the first call,
// so that it exists before any provider registers.
IDEAPI *GetServiceRegistry();

// A provider registered for the life of a static object.
class StaticApiRegister {
 public:
  StaticApiRegister(uint32_t serviceId, ApiProvider provider, void *context, IDEAPI *registry = nullptr);
  ~StaticApiRegister();
  StaticApiRegister(const StaticApiRegister &) = delete;
  StaticApiRegister &operator=(const StaticApiRegister &) = delete;

 private:
  uint32_t serviceId_;
  ApiProvider provider_;
  void *context_;
  IDEAPI *registry_;
};

// The holder a client keeps: the interface and the registry it came from,
// to which it is handed back when the holder goes.
template <typename Interface, uint32_t ServiceId>
class ApiPtr {
 public:
  ApiPtr() = default;
  ApiPtr(IDEAPI *registry, uint32_t version, uintptr_t parameter = 0) { Query(registry, version, parameter); }
  ~ApiPtr() { Release(); }
  ApiPtr(const ApiPtr &) = delete;
  ApiPtr &operator=(const ApiPtr &) = delete;

  bool Query(IDEAPI *registry, uint32_t version, uintptr_t parameter = 0) {
    Release();
    registry_ = registry;
    interface_ = registry ? static_cast<Interface *>(registry->QueryApi(parameter, version, ServiceId)) : nullptr;
    return interface_ != nullptr;
  }
  void Release() {
    if (interface_ && registry_) registry_->ReleaseApi(interface_, ServiceId);
    interface_ = nullptr;
  }
  Interface *get() const { return interface_; }
  Interface *operator->() const { return interface_; }
  explicit operator bool() const { return interface_ != nullptr; }

 private:
  Interface *interface_ = nullptr;
  IDEAPI *registry_ = nullptr;
};

}  // namespace edit_kernel
