// The registry over the event manager, the process's registry and the
// provider of private registries (service 45).
#include "ide/editor/kernel/service_registry.h"

#include <new>

namespace edit_kernel {
namespace {

// Carries service queries and releases as event records: a call fills an ApiRequest and dispatches
// it to the handlers of event id + 1, and a query reads its answer back out of the same record.
// Priorities place the providers between the two hooks. Without an event manager a query answers
// null and the other calls do nothing. One shared instance serves the process, and a provider
// registered with it makes further, separate instances on request.
constexpr uint32_t kProviderPriority = 0x7FFFFFFF;
constexpr uint32_t kPreHookPriority = 0;
constexpr uint32_t kPostHookPriority = 0xFFFFFFFF;

class IDEApiImpl final : public IDEAPI {
 public:
  IDEApiImpl() : factory_(EVENTMGRINIT(kEventManagerVersion)) {
    IDEOS *os = GetOSServices();
    auto *heap = static_cast<IDEHeap *>(os->GetInterface(kOSDefaultHeap));
    if (factory_) manager_ = factory_->CreateEventMgr(os, heap);
    if (manager_) manager_->SetCapacities(1, 60);
  }
  ~IDEApiImpl() {
    if (factory_ && manager_) factory_->DestroyEventMgr(manager_);
  }
  IDEApiImpl(const IDEApiImpl &) = delete;
  IDEApiImpl &operator=(const IDEApiImpl &) = delete;

  void *QueryApi(uintptr_t parameter, uint32_t version, uint32_t serviceId) override {
    // The interface starts null, so a query that no provider answers returns null. Service 45, for
    // example, goes out as event 46.
    ApiRequest request{serviceId + 1, 1, version, nullptr, parameter};
    if (manager_) manager_->Dispatch(&request);
    return request.interface;
  }
  void ReleaseApi(void *interface, uint32_t serviceId) override {
    // The version is sent as 0, so a provider has to test acquire before it compares versions.
    ApiRequest request{serviceId + 1, 0, 0, interface, 0};
    if (manager_) manager_->Dispatch(&request);
  }
  void RegisterProvider(void *context, ApiProvider provider, uint32_t serviceId) override {
    if (manager_) manager_->AddHandler(context, provider, kProviderPriority, serviceId + 1);
  }
  void UnregisterProvider(void *context, ApiProvider provider, uint32_t serviceId) override {
    if (manager_) manager_->RemoveHandler(context, provider, serviceId + 1);
  }
  void RegisterHooks(void *postContext, ApiProvider postHook, void *preContext, ApiProvider preHook,
                     uint32_t serviceId) override {
    if (!manager_) return;
    manager_->AddHandler(preContext, preHook, kPreHookPriority, serviceId + 1);
    manager_->AddHandler(postContext, postHook, kPostHookPriority, serviceId + 1);
  }
  void UnregisterHooks(void *postContext, ApiProvider postHook, void *preContext, ApiProvider preHook,
                       uint32_t serviceId) override {
    if (!manager_) return;
    manager_->RemoveHandler(preContext, preHook, serviceId + 1);
    manager_->RemoveHandler(postContext, postHook, serviceId + 1);
  }

 private:
  EventMgrFactory *factory_;
  EventMgr *manager_ = nullptr;
};

// The requested version is not looked at, and a failed allocation leaves null as the answer.
// IDEAPI's destructor is protected and not virtual, so a release casts back to the concrete type
// before deleting.
void ProvidePrivateRegistry(void *, void *record) {
  ApiRequest *request = ApiRequestOf(record);
  if (request->acquire) {
    request->interface = static_cast<IDEAPI *>(new (std::nothrow) IDEApiImpl);
  } else {
    delete static_cast<IDEApiImpl *>(static_cast<IDEAPI *>(request->interface));
  }
}

// With no registry given, the constructor calls GetServiceRegistry, so the shared registry is
// complete before this object is and is destroyed after it; the unregistering destructor depends
// on that order.
const StaticApiRegister privateRegistryProvider(kServiceRegistry, ProvidePrivateRegistry, nullptr);

}  // namespace

IDEAPI *GetServiceRegistry() {
  static IDEApiImpl registry;
  return &registry;
}

StaticApiRegister::StaticApiRegister(uint32_t serviceId, ApiProvider provider, void *context, IDEAPI *registry)
    : serviceId_(serviceId), provider_(provider), context_(context),
      registry_(registry ? registry : GetServiceRegistry()) {
  registry_->RegisterProvider(context_, provider_, serviceId_);
}

StaticApiRegister::~StaticApiRegister() { registry_->UnregisterProvider(context_, provider_, serviceId_); }

}  // namespace edit_kernel
