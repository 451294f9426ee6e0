// The operating-system service (service 34): its heaps over the C run-time
// allocator and its empty synchronisation interfaces.
#include "ide/editor/kernel/editor_os.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ide/editor/kernel/service_registry.h"
#include "platform/win32/kernel/version.h"

namespace edit_kernel {
namespace {

// The default heap: never clears a block, whatever its flags say.
class IDEHeapImpl final : public IDEHeap {
 public:
  // A zero size becomes one byte because malloc(0) may return null, which a caller could not tell
  // from running out of memory.
  void *Alloc(uint32_t size) override { return std::malloc(size ? size : 1); }
  void Free(void *block) override { std::free(block); }
  // The service takes the size first, so the arguments change places here. A null block makes
  // realloc behave as malloc. On failure the answer is null and the old block still belongs to the
  // caller.
  void *Realloc(uint32_t size, void *block) override { return std::realloc(block, size ? size : 1); }
  uint16_t GetFlags() override { return flags_; }
  void SetFlags(uint16_t flags) override { flags_ = flags; }
  bool Validate() override { return true; }
  bool ValidateBlock(void *) override { return true; }
  bool ValidatePointer(void *) override { return true; }

 private:
  // Only stored and read back in this class; Alloc never consults it.
  uint16_t flags_ = 0;
};

// The heaps CreateHeap hands out: HeapZeroFill clears every new block.
class IDEGenericHeap final : public IDEHeap {
 public:
  void *Alloc(uint32_t size) override {
    size_t bytes = size ? size : 1;
    // The flags are read at each allocation, so SetFlags affects later blocks only. A new heap
    // starts with flags 0 and does not clear until HeapZeroFill is set.
    return (flags_ & HeapZeroFill) ? std::calloc(1, bytes) : std::malloc(bytes);
  }
  void Free(void *block) override { std::free(block); }
  void *Realloc(uint32_t size, void *block) override { return std::realloc(block, size ? size : 1); }
  uint16_t GetFlags() override { return flags_; }
  void SetFlags(uint16_t flags) override { flags_ = flags; }
  bool Validate() override { return true; }
  bool ValidateBlock(void *) override { return true; }
  bool ValidatePointer(void *) override { return true; }

 private:
  uint16_t flags_ = 0;
};

// Enter never blocks or counts, so a nested Enter on the same handle returns at once.
class NoCriticalSection final : public IDEOSCriticalSection {
 public:
  void Create(uintptr_t &) override {}
  void Enter(uintptr_t &) override {}
  void Leave(uintptr_t &) override {}
  void Destroy(uintptr_t &) override {}
};

// Wait returns at once whatever count was given to Create or Release.
class NoSemaphore final : public IDEOSSemaphore {
 public:
  void Create(uintptr_t &, int32_t, int32_t) override {}
  void Wait(uintptr_t &) override {}
  void Release(uintptr_t &, int32_t) override {}
  void Destroy(uintptr_t &) override {}
};

class NoMutex final : public IDEOSMutex {
 public:
  void Create(uintptr_t &) override {}
  void Lock(uintptr_t &) override {}
  void Unlock(uintptr_t &) override {}
  void Destroy(uintptr_t &) override {}
};

// Wait returns without any Set, so it cannot be used to learn that something has happened.
class NoEvent final : public IDEOSEvent {
 public:
  void Create(uintptr_t &, bool) override {}
  void Set(uintptr_t &) override {}
  void Reset(uintptr_t &) override {}
  void Wait(uintptr_t &) override {}
  void Destroy(uintptr_t &) override {}
};

// The entry function is never called, so work handed to Create does not run.
class NoThread final : public IDEOSThread {
 public:
  uintptr_t Create(void (*)(void *), void *) override { return 0; }
  void Resume(uintptr_t) override {}
  void Suspend(uintptr_t) override {}
  void Wait(uintptr_t) override {}
  void Terminate(uintptr_t) override {}
  void SetPriority(uintptr_t, int32_t) override {}
  void Sleep(uint32_t) override {}
  void Destroy(uintptr_t) override {}
};

class IDEOSImpl final : public IDEOS {
 public:
  uint32_t GetReservedValue() override { return 0; }
  // GetVersion sets its top bit on the Windows 95 family and leaves it clear on Windows NT.
  uint32_t GetPlatform() override { return (GetVersion() & 0x80000000u) ? 2 : 3; }
  uint32_t GetMajorVersion() override { return GetVersion() & 0xFF; }
  // The low byte is the major version and the next byte the minor: a low word of 0x0105 gives 5
  // and 1.
  uint32_t GetMinorVersion() override { return GetVersion() >> 8 & 0xFF; }
  IDEHeap *CreateHeap(uint32_t, uint32_t type) override {
    if (type > 2) return nullptr;
    // The vector holds pointers to the heaps, so when it grows, the heap addresses already handed
    // out stay valid.
    heaps_.push_back(std::make_unique<IDEGenericHeap>());
    return heaps_.back().get();
  }
  void ReleaseHeap(IDEHeap *&) override {}
  void *GetInterface(int32_t kind) override {
    switch (kind) {
      // Each case converts to the interface type before the pointer becomes void*, because the
      // caller can only cast it back to exactly that type.
      case kOSCriticalSection: return static_cast<IDEOSCriticalSection *>(&criticalSection_);
      case kOSSemaphore: return static_cast<IDEOSSemaphore *>(&semaphore_);
      case kOSEvent: return static_cast<IDEOSEvent *>(&event_);
      case kOSThread: return static_cast<IDEOSThread *>(&thread_);
      case kOSDefaultHeap: return static_cast<IDEHeap *>(&defaultHeap_);
      case kOSMutex: return static_cast<IDEOSMutex *>(&mutex_);
      default: return nullptr;
    }
  }

 private:
  NoCriticalSection criticalSection_;
  NoSemaphore semaphore_;
  NoMutex mutex_;
  NoEvent event_;
  NoThread thread_;
  IDEHeapImpl defaultHeap_;
  std::vector<std::unique_ptr<IDEGenericHeap>> heaps_;  // kept until the process ends
};

void ProvideOSServices(void *context, void *record) {
  ApiRequest *request = ApiRequestOf(record);
  // On a release request or a version mismatch the request is left untouched, so its interface
  // field keeps the value it came with.
  if (request->acquire && SameServiceVersion(request->version, 0x01000000))
    request->interface = static_cast<IDEOS *>(static_cast<IDEOSImpl *>(context));
}

}  // namespace

// The function-local static is built on the first call, so static initialisers elsewhere may call
// this before the objects of this file exist.
IDEOS *GetOSServices() {
  // Never destroyed: the registry's event manager uses it until the very end.
  static IDEOSImpl *services = new IDEOSImpl;
  return services;
}

namespace {
// Registration happens during static initialisation, and evaluating the last argument creates the
// service then if nothing has asked for it earlier.
const StaticApiRegister osServicesProvider(kServiceOS, ProvideOSServices, GetOSServices());
}  // namespace

}  // namespace edit_kernel
