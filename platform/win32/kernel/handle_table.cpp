// The kernel handle table: slots of shared object references, each with a
// generation number that changes when the slot is freed. Freed slots are
// reused oldest first, so a stale handle is only mistaken for a live one after
// its slot has gone round all 4096 generations.
#include "platform/win32/kernel/handle_table.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/wait.h"

namespace {

constexpr uintptr_t kMaxSlots = 0xFFFF;      // slot numbers use bits 2..17
constexpr uintptr_t kGenerationMask = 0xFFF;  // generations use bits 18..29

struct Slot {
  std::shared_ptr<KernelObject> object;
  uintptr_t generation = 0;
};

struct Table {
  std::mutex mutex;
  std::vector<Slot> slots;
  std::deque<uintptr_t> freeSlots;
};

Table &TheTable() {
  static Table table;
  return table;
}

HANDLE MakeHandle(uintptr_t index, uintptr_t generation) {
  return reinterpret_cast<HANDLE>((generation << 18) | ((index + 1) << 2));
}

// The slot a handle names while it is live; null otherwise. Called with the
// table locked.
Slot *LiveSlot(Table &table, HANDLE handle) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if ((value & 3) != 0 || value >= (uintptr_t{1} << 30)) return nullptr;
  uintptr_t index = ((value >> 2) & kMaxSlots);
  if (index == 0 || index > table.slots.size()) return nullptr;
  Slot &slot = table.slots[index - 1];
  if (!slot.object || slot.generation != (value >> 18)) return nullptr;
  return &slot;
}

}  // namespace

DWORD KernelObject::Wait(DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

bool ClosedByCloseHandle(KernelObjectKind kind) {
  switch (kind) {
    case KernelObjectKind::FindSearch:
    case KernelObjectKind::RegistryKey:
      return false;
    case KernelObjectKind::File:
    case KernelObjectKind::Process:
    case KernelObjectKind::Thread:
    case KernelObjectKind::Mutex:
    case KernelObjectKind::Semaphore:
    case KernelObjectKind::FileMapping:
    case KernelObjectKind::Pipe:
      return true;
  }
  return false;
}

HANDLE InsertKernelObject(std::shared_ptr<KernelObject> object) {
  Table &table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  uintptr_t index;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.front();
    table.freeSlots.pop_front();
  } else if (table.slots.size() < kMaxSlots) {
    table.slots.emplace_back();
    index = table.slots.size() - 1;
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Slot &slot = table.slots[index];
  slot.object = std::move(object);
  return MakeHandle(index, slot.generation);
}

std::shared_ptr<KernelObject> FindKernelObject(HANDLE handle) {
  Table &table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Slot *slot = LiveSlot(table, handle);
  if (!slot) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return slot->object;
}

std::shared_ptr<KernelObject> FindKernelObjectOfKind(HANDLE handle, KernelObjectKind kind) {
  std::shared_ptr<KernelObject> object = FindKernelObject(handle);
  if (object && object->kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return object;
}

std::shared_ptr<KernelObject> RemoveKernelObject(HANDLE handle, KernelObjectKind kind) {
  Table &table = TheTable();
  std::shared_ptr<KernelObject> object;
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    Slot *slot = LiveSlot(table, handle);
    if (!slot || slot->object->kind() != kind) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    object = std::move(slot->object);
    slot->object.reset();
    slot->generation = (slot->generation + 1) & kGenerationMask;
    table.freeSlots.push_back(static_cast<uintptr_t>(slot - table.slots.data()));
  }
  return object;
}

// ---- CloseHandle ----
BOOL CloseHandle(HANDLE hObject) {
  std::shared_ptr<KernelObject> object = FindKernelObject(hObject);
  if (!object || !ClosedByCloseHandle(object->kind())) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The object's destructor does the kind's closing work once no other
  // thread is still inside a call on it.
  return RemoveKernelObject(hObject, object->kind()) ? TRUE : FALSE;
}
