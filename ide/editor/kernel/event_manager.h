// The event manager: delivers a caller's record to the handlers registered
// for the record's event id, in priority order. A record is any structure
// whose first four bytes are the uint32 event id. Handlers may stop a
// delivery (id field 0), ask for it to start again (0xFFFFFFFE), and add or
// remove handlers of the id being delivered: such changes wait until that
// delivery ends. Handlers of the wildcard id 0xFFFFFFFF see every record.
// It is reached only through EVENTMGRINIT, which hands out a factory.
#pragma once

#include <cstdint>

#include "ide/editor/kernel/editor_os.h"

namespace edit_kernel {

constexpr uint32_t kEventStop = 0;
constexpr uint32_t kEventRestart = 0xFFFFFFFE;
constexpr uint32_t kEventWildcard = 0xFFFFFFFF;
constexpr uint32_t kEventManagerVersion = 0x01000000;

using EventFunction = void (*)(void *context, void *record);
// A method handler: the entry called on the object the handler record gives
// (object, virtual-base index and this-adjustment applied), with the record.
using EventMethod = void (*)(void *object, void *record);

class EventMgr {
 public:
  virtual void ClearEvents() = 0;
  virtual void SetCapacities(int16_t handlerListCapacity, int16_t idTableCapacity) = 0;
  virtual void Dispatch(void *record) = 0;
  virtual void AddHandler(void *context, EventFunction function, uint32_t priority, uint32_t eventId) = 0;
  virtual void RemoveHandler(void *context, EventFunction function, uint32_t eventId) = 0;
  virtual void AddMethodHandler(void *object, EventMethod method, int32_t adjustment, int32_t virtualBaseIndex,
                                uint32_t priority, uint32_t eventId) = 0;
  virtual void RemoveMethodHandler(void *object, EventMethod method, int32_t adjustment, int32_t virtualBaseIndex,
                                   uint32_t eventId) = 0;

 protected:
  ~EventMgr() = default;
};

class EventMgrFactory {
 public:
  // Allocated from the heap; null when it has no room.
  virtual EventMgr *CreateEventMgr(IDEOS *os, IDEHeap *heap) = 0;
  // Clears the manager's events, frees it, nulls the caller's pointer.
  virtual bool DestroyEventMgr(EventMgr *&manager) = 0;

 protected:
  ~EventMgrFactory() = default;
};

// The factory for any version whose high 16 bits are 1.0; null otherwise.
extern "C" EventMgrFactory *EVENTMGRINIT(uint32_t version);

}  // namespace edit_kernel
