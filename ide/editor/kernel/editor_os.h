// The editor library's operating-system service: heaps over the C run-time
// allocator and the synchronisation interfaces. The editor runs on the main
// thread only, so every synchronisation operation is empty; they exist so
// that code written against the service runs unchanged.
#pragma once

#include <cstdint>

namespace edit_kernel {

enum HeapFlag : uint16_t { HeapZeroFill = 0x1 };

class IDEHeap {
 public:
  virtual void *Alloc(uint32_t size) = 0;
  virtual void Free(void *block) = 0;
  // Size first, as the service's callers pass it.
  virtual void *Realloc(uint32_t size, void *block) = 0;
  virtual uint16_t GetFlags() = 0;
  virtual void SetFlags(uint16_t flags) = 0;
  virtual bool Validate() = 0;
  virtual bool ValidateBlock(void *block) = 0;
  virtual bool ValidatePointer(void *block) = 0;

 protected:
  ~IDEHeap() = default;
};

// Handles are words the caller keeps; nothing is ever stored in them.
class IDEOSCriticalSection {
 public:
  virtual void Create(uintptr_t &handle) = 0;
  virtual void Enter(uintptr_t &handle) = 0;
  virtual void Leave(uintptr_t &handle) = 0;
  virtual void Destroy(uintptr_t &handle) = 0;

 protected:
  ~IDEOSCriticalSection() = default;
};

class IDEOSSemaphore {
 public:
  virtual void Create(uintptr_t &handle, int32_t initial, int32_t maximum) = 0;
  virtual void Wait(uintptr_t &handle) = 0;
  virtual void Release(uintptr_t &handle, int32_t count) = 0;
  virtual void Destroy(uintptr_t &handle) = 0;

 protected:
  ~IDEOSSemaphore() = default;
};

class IDEOSMutex {
 public:
  virtual void Create(uintptr_t &handle) = 0;
  virtual void Lock(uintptr_t &handle) = 0;
  virtual void Unlock(uintptr_t &handle) = 0;
  virtual void Destroy(uintptr_t &handle) = 0;

 protected:
  ~IDEOSMutex() = default;
};

class IDEOSEvent {
 public:
  virtual void Create(uintptr_t &handle, bool manualReset) = 0;
  virtual void Set(uintptr_t &handle) = 0;
  virtual void Reset(uintptr_t &handle) = 0;
  virtual void Wait(uintptr_t &handle) = 0;
  virtual void Destroy(uintptr_t &handle) = 0;

 protected:
  ~IDEOSEvent() = default;
};

class IDEOSThread {
 public:
  // No thread is ever started: answers 0.
  virtual uintptr_t Create(void (*entry)(void *), void *argument) = 0;
  virtual void Resume(uintptr_t thread) = 0;
  virtual void Suspend(uintptr_t thread) = 0;
  virtual void Wait(uintptr_t thread) = 0;
  virtual void Terminate(uintptr_t thread) = 0;
  virtual void SetPriority(uintptr_t thread, int32_t priority) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
  virtual void Destroy(uintptr_t thread) = 0;

 protected:
  ~IDEOSThread() = default;
};

enum OSInterfaceKind : int32_t {
  kOSCriticalSection = 0,
  kOSSemaphore = 1,
  kOSEvent = 2,
  kOSThread = 3,
  kOSDefaultHeap = 4,
  kOSMutex = 5,
};

class IDEOS {
 public:
  virtual uint32_t GetReservedValue() = 0;
  // 2 for the Windows 95 family, 3 for Windows NT.
  virtual uint32_t GetPlatform() = 0;
  virtual uint32_t GetMajorVersion() = 0;
  virtual uint32_t GetMinorVersion() = 0;
  // A generic heap for types 0 to 2, null for any other type.
  virtual IDEHeap *CreateHeap(uint32_t reserved, uint32_t type) = 0;
  // Heaps live until the process ends: this leaves the heap usable.
  virtual void ReleaseHeap(IDEHeap *&heap) = 0;
  // The interface of OSInterfaceKind, or null.
  virtual void *GetInterface(int32_t kind) = 0;

 protected:
  ~IDEOS() = default;
};

// The process's service, made on the first call.
IDEOS *GetOSServices();

}  // namespace edit_kernel
