// The event manager over sorted id tables and one handler block per id, all
// allocated from the heap it was created with.
#include "ide/editor/kernel/event_manager.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace edit_kernel {
namespace {

// One block: this header, then `capacity` items. Counts are 16-bit, so a
// table never grows past 32767 items; an add beyond that is dropped as a
// failed allocation is.
struct ArrayHeader {
  // Kept in the block so that growing can allocate and free without being handed the heap.
  IDEHeap *heap;
  int16_t count;
  int16_t capacity;
};

// The header size rounded up to the alignment of T, so the first item is aligned. A 16-byte header
// with 8-byte alignment gives 23 / 8 * 8 = 16.
template <typename T>
constexpr size_t kEventArrayItemsOffset = (sizeof(ArrayHeader) + alignof(T) - 1) / alignof(T) * alignof(T);

// The pointer is good only until the array grows, since growing moves the items to another block.
template <typename T>
T *EventArrayItems(ArrayHeader *array) {
  return reinterpret_cast<T *>(reinterpret_cast<char *>(array) + kEventArrayItemsOffset<T>);
}

template <typename T>
ArrayHeader *NewEventArray(IDEHeap *heap, int capacity) {
  // The capacity arrives as an int so that this test sees the true sum: 32766 + 5 = 32771 is
  // refused here instead of wrapping in the 16-bit field.
  if (capacity < 1 || capacity > INT16_MAX) return nullptr;
  void *block = heap->Alloc(static_cast<uint32_t>(kEventArrayItemsOffset<T> + sizeof(T) * capacity));
  if (!block) return nullptr;
  auto *array = static_cast<ArrayHeader *>(block);
  array->heap = heap;
  array->count = 0;
  array->capacity = static_cast<int16_t>(capacity);
  return array;
}

// A new block of count + growth items holding the old items; the old block
// is freed. Null (and the old block kept) when there is no room.
template <typename T>
ArrayHeader *GrowEventArray(ArrayHeader *array, int growth) {
  ArrayHeader *grown = NewEventArray<T>(array->heap, array->count + growth);
  if (!grown) return nullptr;
  grown->count = array->count;
  // A byte copy is enough because the tables hold only ids, pointers and Event records, none of
  // which has a copy constructor of its own.
  std::memcpy(EventArrayItems<T>(grown), EventArrayItems<T>(array), sizeof(T) * array->count);
  array->heap->Free(array);
  return grown;
}

// The caller must have made room first (count below capacity). The ranges overlap, hence memmove:
// inserting at 1 among 3 items shifts items 1 and 2 to 2 and 3.
template <typename T>
void InsertEventItem(ArrayHeader *array, int at, const T &item) {
  T *items = EventArrayItems<T>(array);
  std::memmove(items + at + 1, items + at, sizeof(T) * (array->count - at));
  items[at] = item;
  ++array->count;
}

// Decides in Call whether the entry is called with the context as it stands or with an adjusted
// object pointer.
enum HandlerKind : uint8_t { kFunctionHandler = 0, kMethodHandler = 1 };

struct Event {
  uint8_t kind;
  void *entry;
  int32_t adjustment;
  int32_t virtualBaseIndex;
  void *context;
  uint32_t priority;

  // The priority is left out, so a handler can be removed without knowing the priority it was
  // added with; the remove calls pass 0.
  bool SameHandler(const Event &other) const {
    return kind == other.kind && entry == other.entry && adjustment == other.adjustment &&
           virtualBaseIndex == other.virtualBaseIndex && context == other.context;
  }
};

// An add or remove requested for an id while that id is being delivered. It holds its own copy of
// the event, because the caller's is a temporary.
struct PendingChange {
  PendingChange *next;
  uint8_t add;
  Event event;
};

// Lives on the stack of Deliver and is linked from the innermost delivery outwards.
struct DispatchFrame {
  DispatchFrame *next;
  uint32_t eventId;
  PendingChange *changes;  // in the order requested
  PendingChange **lastChange;
};

// Keeps two parallel tables: ids_ in ascending order, and in the same slot of lists_ the handlers
// of that id in ascending priority. Each insertion must be made in both tables at the same slot.
class EventMgrImpl final : public EventMgr {
 public:
  EventMgrImpl(IDEOS *os, IDEHeap *heap) : heap_(heap), os_(os) {}

  void ClearEvents() override {
    // The handler lists are freed before the table that points to them. Changes still queued in a
    // running delivery are not dropped; they are applied when it ends, and an add then builds new
    // tables.
    if (lists_) {
      for (int i = 0; i < lists_->count; ++i) heap_->Free(EventArrayItems<ArrayHeader *>(lists_)[i]);
      heap_->Free(lists_);
    }
    if (ids_) heap_->Free(ids_);
    ids_ = nullptr;
    lists_ = nullptr;
  }

  // Affects only what is allocated later: the id tables when they are next created, and the
  // handler list of each new id.
  void SetCapacities(int16_t handlerListCapacity, int16_t idTableCapacity) override {
    handlerListCapacity_ = handlerListCapacity;
    idTableCapacity_ = idTableCapacity;
  }

  void Dispatch(void *record) override {
    auto *section = static_cast<IDEOSCriticalSection *>(os_ ? os_->GetInterface(kOSCriticalSection) : nullptr);
    if (section) {
      if (!sectionCreated_) {
        section->Create(section_);
        sectionCreated_ = true;
      }
      section->Enter(section_);
    }
    // Read once at the start, because handlers answer by overwriting this first word of the
    // record.
    uint32_t id = RecordId(record);
    // An id that is already being delivered is not delivered again from inside its own handlers;
    // the nested call returns without calling any.
    if (!FindFrame(id)) {
      for (;;) {
        Deliver(id, record);
        if (RecordId(record) != kEventRestart) break;
        // After a restart request the id is put back and delivery begins again at the first
        // handler. Changes queued in the previous pass have been applied by then, so the new pass
        // sees them.
        std::memcpy(record, &id, sizeof id);
      }
      // The wildcard id is looked for only in the last slot, which relies on it sorting after
      // every other id.
      if (id != kEventWildcard && ids_ && ids_->count > 0 &&
          EventArrayItems<uint32_t>(ids_)[ids_->count - 1] == kEventWildcard)
        Deliver(kEventWildcard, record);
    }
    if (section) section->Leave(section_);
  }

  void AddHandler(void *context, EventFunction function, uint32_t priority, uint32_t eventId) override {
    Change(true, Event{kFunctionHandler, reinterpret_cast<void *>(function), 0, 0, context, priority}, eventId);
  }
  void RemoveHandler(void *context, EventFunction function, uint32_t eventId) override {
    Change(false, Event{kFunctionHandler, reinterpret_cast<void *>(function), 0, 0, context, 0}, eventId);
  }
  void AddMethodHandler(void *object, EventMethod method, int32_t adjustment, int32_t virtualBaseIndex,
                        uint32_t priority, uint32_t eventId) override {
    Change(true,
           Event{kMethodHandler, reinterpret_cast<void *>(method), adjustment, virtualBaseIndex, object, priority},
           eventId);
  }
  void RemoveMethodHandler(void *object, EventMethod method, int32_t adjustment, int32_t virtualBaseIndex,
                           uint32_t eventId) override {
    Change(false, Event{kMethodHandler, reinterpret_cast<void *>(method), adjustment, virtualBaseIndex, object, 0},
           eventId);
  }

  IDEHeap *Heap() const { return heap_; }

 private:
  static uint32_t RecordId(const void *record) {
    uint32_t id;
    std::memcpy(&id, record, sizeof id);
    return id;
  }

  // A frame for the id means its handler list is being walked, which is what Dispatch and Change
  // need to know.
  DispatchFrame *FindFrame(uint32_t id) const {
    for (DispatchFrame *frame = frames_; frame; frame = frame->next)
      if (frame->eventId == id) return frame;
    return nullptr;
  }

  // Leaves both tables in place or neither, so code that finds ids_ set may use lists_ without a
  // test.
  bool EnsureTables() {
    if (ids_ && lists_) return true;
    ids_ = NewEventArray<uint32_t>(heap_, idTableCapacity_);
    lists_ = NewEventArray<ArrayHeader *>(heap_, idTableCapacity_);
    if (ids_ && lists_) return true;
    if (ids_) heap_->Free(ids_);
    if (lists_) heap_->Free(lists_);
    ids_ = lists_ = nullptr;
    return false;
  }

  // Binary search, unsigned order; the slot of the id or -1.
  int FindId(uint32_t id) const {
    if (!ids_) return -1;
    const uint32_t *items = EventArrayItems<uint32_t>(ids_);
    int low = 0, high = ids_->count - 1;
    while (low <= high) {
      // Counts stop at 32767, so the sum cannot overflow an int.
      int middle = (low + high) / 2;
      if (items[middle] == id) return middle;
      if (items[middle] < id)
        low = middle + 1;
      else
        high = middle - 1;
    }
    return -1;
  }

  ArrayHeader *ListOf(uint32_t id) const {
    int slot = FindId(id);
    return slot < 0 ? nullptr : EventArrayItems<ArrayHeader *>(lists_)[slot];
  }

  // Changing the list under a running delivery would shift the handlers its index counts through,
  // so such changes wait in the frame. Changes to other ids take effect at once. A change that
  // cannot be allocated is dropped.
  void Change(bool add, const Event &event, uint32_t eventId) {
    if (DispatchFrame *frame = FindFrame(eventId)) {
      void *block = heap_->Alloc(sizeof(PendingChange));
      if (!block) return;
      auto *change = new (block) PendingChange{nullptr, static_cast<uint8_t>(add), event};
      *frame->lastChange = change;
      // Points at the link to fill next, which keeps the requests in order: adding a handler and
      // then removing it leaves it removed.
      frame->lastChange = &change->next;
      return;
    }
    if (add)
      Add(event, eventId);
    else
      Remove(event, eventId);
  }

  void Add(const Event &event, uint32_t eventId) {
    if (!EnsureTables()) return;
    int slot = FindId(eventId);
    if (slot < 0) {
      // The two tables grow together; each is checked on its own so that a
      // failure between the two growths leaves nothing to overflow.
      if (ids_->count == ids_->capacity) {
        ArrayHeader *ids = GrowEventArray<uint32_t>(ids_, kIdTableGrowth);
        if (!ids) return;
        ids_ = ids;
      }
      if (lists_->count == lists_->capacity) {
        ArrayHeader *lists = GrowEventArray<ArrayHeader *>(lists_, kIdTableGrowth);
        if (!lists) return;
        lists_ = lists;
      }
      // Allocated before either table is touched, so a failure here cannot leave an id without a
      // list.
      ArrayHeader *list = NewEventArray<Event>(heap_, handlerListCapacity_);
      if (!list) return;
      const uint32_t *items = EventArrayItems<uint32_t>(ids_);
      // Finds the first larger id, keeping the order FindId searches by: 9 among 3, 7, 12 goes to
      // slot 2 and 12 moves to slot 3.
      slot = 0;
      while (slot < ids_->count && items[slot] < eventId) ++slot;
      InsertEventItem<uint32_t>(ids_, slot, eventId);
      InsertEventItem<ArrayHeader *>(lists_, slot, list);
    }
    // A reference into the table, so that storing the grown list below also replaces the freed one
    // there.
    ArrayHeader *&list = EventArrayItems<ArrayHeader *>(lists_)[slot];
    if (list->count == list->capacity) {
      // With the starting capacity of 1, the second handler grows the list to 4 and the fifth to
      // 7.
      ArrayHeader *grown = GrowEventArray<Event>(list, kHandlerListGrowth);
      if (!grown) return;
      list = grown;
    }
    const Event *events = EventArrayItems<Event>(list);
    // Lower numbers are called first, and equal ones in the order they were added: a new 20 among
    // 10, 20, 20, 30 goes to position 3, before the 30.
    int at = 0;
    while (at < list->count && events[at].priority <= event.priority) ++at;
    InsertEventItem<Event>(list, at, event);
  }

  // Takes out the first match only, so a handler added twice needs two removals. The id keeps its
  // slot even when its list becomes empty.
  void Remove(const Event &event, uint32_t eventId) {
    ArrayHeader *list = ListOf(eventId);
    if (!list) return;
    Event *events = EventArrayItems<Event>(list);
    for (int i = 0; i < list->count; ++i) {
      if (!events[i].SameHandler(event)) continue;
      std::memmove(events + i, events + i + 1, sizeof(Event) * (list->count - i - 1));
      --list->count;
      return;
    }
  }

  static void Call(const Event &event, void *record) {
    if (event.kind == kFunctionHandler) {
      reinterpret_cast<EventFunction>(event.entry)(event.context, record);
      return;
    }
    char *object = static_cast<char *>(event.context);
    // Zero means no indirection. Otherwise the value less one is the byte offset of a pointer that
    // replaces the object: 9 loads the pointer stored at byte 8, and the adjustment is then added
    // to that pointer.
    if (event.virtualBaseIndex != 0) std::memcpy(&object, object + event.virtualBaseIndex - 1, sizeof object);
    reinterpret_cast<EventMethod>(event.entry)(object + event.adjustment, record);
  }

  // The list of the id is looked up again before each call: a handler may
  // change other ids' tables (which moves the list of lists) or clear them.
  void Deliver(uint32_t id, void *record) {
    // Pushed before the first call so that Change and nested dispatches see this id as busy.
    DispatchFrame frame{frames_, id, nullptr, nullptr};
    frame.lastChange = &frame.changes;
    frames_ = &frame;
    for (int i = 0;; ++i) {
      ArrayHeader *list = ListOf(id);
      if (!list || i >= list->count) break;
      // Copied out because the handler may clear the tables and free the list while it runs.
      Event event = EventArrayItems<Event>(list)[i];
      Call(event, record);
      // Only these two answers end the pass; any other value a handler leaves in the first word
      // lets the next handler run.
      uint32_t now = RecordId(record);
      if (now == kEventStop || now == kEventRestart) break;
    }
    // The frame must leave the chain before this function returns, since it lives on this stack.
    frames_ = frame.next;
    while (PendingChange *change = frame.changes) {
      // The link is taken before the change is freed. The id comes from the parameter, not from
      // the record, whose first word may have been overwritten.
      frame.changes = change->next;
      if (change->add)
        Add(change->event, id);
      else
        Remove(change->event, id);
      heap_->Free(change);
    }
  }

  static constexpr int kIdTableGrowth = 5;
  static constexpr int kHandlerListGrowth = 3;

  int16_t idTableCapacity_ = 30;
  int16_t handlerListCapacity_ = 1;
  DispatchFrame *frames_ = nullptr;
  ArrayHeader *ids_ = nullptr;
  ArrayHeader *lists_ = nullptr;
  uintptr_t section_ = 0;
  // Set by the first Dispatch, so the critical section is created once per manager and only if an
  // event is dispatched.
  bool sectionCreated_ = false;
  IDEHeap *heap_;
  IDEOS *os_;
};

class EventMgrFactoryImpl final : public EventMgrFactory {
 public:
  EventMgr *CreateEventMgr(IDEOS *os, IDEHeap *heap) override {
    // The heap is required because the manager itself is built in it; a null os is accepted and
    // makes Dispatch run without a critical section.
    if (!heap) return nullptr;
    void *block = heap->Alloc(sizeof(EventMgrImpl));
    return block ? new (block) EventMgrImpl(os, heap) : nullptr;
  }
  bool DestroyEventMgr(EventMgr *&manager) override {
    auto *impl = static_cast<EventMgrImpl *>(manager);
    if (impl) {
      // The class has no destructor that frees its tables, so they are cleared first. The heap
      // pointer is fetched before the destructor runs because it is stored inside the object being
      // destroyed.
      impl->ClearEvents();
      IDEHeap *heap = impl->Heap();
      impl->~EventMgrImpl();
      heap->Free(impl);
    }
    // Clears the caller's pointer, so a second call with the same variable finds null, frees
    // nothing and still answers true.
    manager = nullptr;
    return true;
  }
};

EventMgrFactoryImpl theEventMgrFactory;

}  // namespace

extern "C" EventMgrFactory *EVENTMGRINIT(uint32_t version) {
  // Only the upper 16 bits must agree; a difference in the lower 16 bits is accepted.
  return (version >> 16) == (kEventManagerVersion >> 16) ? &theEventMgrFactory : nullptr;
}

}  // namespace edit_kernel
