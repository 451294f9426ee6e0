// The window table: slots holding shared window records, each with a
// generation number that changes when the slot is freed. Freed slots are reused
// oldest first, so a stale handle is mistaken for a live one only after its
// slot has gone round all 16384 generations. The table is locked because
// IsWindow and PostMessageA may ask from any thread; the records themselves are
// touched by the window thread alone.
#include "platform/win32/user/window_record.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/win32/kernel/last_error.h"

namespace {

constexpr uintptr_t kMaxSlots = 0xFFFF;        // slot + 1 uses bits 1..16
constexpr uintptr_t kGenerationMask = 0x3FFF;  // generations use bits 17..30

struct Slot {
  std::shared_ptr<Window> window;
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

HWND MakeHandle(uintptr_t index, uintptr_t generation) {
  return reinterpret_cast<HWND>((generation << 17) | ((index + 1) << 1));
}

// The slot a handle names while its window is live; null otherwise. Called
// with the table locked.
Slot *LiveSlot(Table &table, HWND hwnd) {
  uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
  if ((value & 1) != 0 || value >= (uintptr_t{1} << 31)) return nullptr;
  uintptr_t index = (value >> 1) & kMaxSlots;
  if (index == 0 || index > table.slots.size()) return nullptr;
  Slot &slot = table.slots[index - 1];
  if (!slot.window || slot.generation != (value >> 17)) return nullptr;
  return &slot;
}

}  // namespace

LPCSTR MenuName(const WindowClass &windowClass) {
  return windowClass.menuName ? windowClass.menuName->c_str() : windowClass.menuId;
}

HWND InsertWindow(std::shared_ptr<Window> window) {
  Table &table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  uintptr_t index;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.front();
    table.freeSlots.pop_front();
  } else if (table.slots.size() < kMaxSlots) {
    index = table.slots.size();
    table.slots.emplace_back();
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Slot &slot = table.slots[index];
  HWND hwnd = MakeHandle(index, slot.generation);
  window->handle = hwnd;
  slot.window = std::move(window);
  return hwnd;
}

void RemoveWindow(HWND hwnd) {
  Table &table = TheTable();
  std::shared_ptr<Window> leaving;  // released after the lock, outside the table
  std::lock_guard<std::mutex> lock(table.mutex);
  Slot *slot = LiveSlot(table, hwnd);
  if (!slot) return;
  leaving = std::move(slot->window);
  slot->generation = (slot->generation + 1) & kGenerationMask;
  table.freeSlots.push_back(static_cast<uintptr_t>(slot - table.slots.data()));
}

std::shared_ptr<Window> FindWindowRecord(HWND hwnd) {
  Table &table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Slot *slot = LiveSlot(table, hwnd);
  return slot ? slot->window : nullptr;
}

std::shared_ptr<Window> WindowOrError(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

bool IsLiveWindow(HWND hwnd) {
  Table &table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  return LiveSlot(table, hwnd) != nullptr;
}

std::vector<HWND> LiveWindows() {
  Table &table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  std::vector<HWND> handles;
  for (const Slot &slot : table.slots)
    if (slot.window) handles.push_back(slot.window->handle);
  return handles;
}

HWND TopLevelWindow(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  while (window && window->parent) window = FindWindowRecord(window->parent);
  return window ? window->handle : nullptr;
}

bool IsDescendant(HWND ancestor, HWND hwnd) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  while (window && window->parent) {
    if (window->parent == ancestor) return true;
    window = FindWindowRecord(window->parent);
  }
  return false;
}

bool ReadExtraBytes(const std::vector<BYTE> &bytes, int offset, LONG_PTR *value) {
  if (offset < 0 || static_cast<size_t>(offset) + sizeof(LONG_PTR) > bytes.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  std::memcpy(value, bytes.data() + offset, sizeof(LONG_PTR));
  return true;
}

bool ExchangeExtraBytes(std::vector<BYTE> &bytes, int offset, LONG_PTR value, LONG_PTR *previous) {
  if (!ReadExtraBytes(bytes, offset, previous)) return false;
  std::memcpy(bytes.data() + offset, &value, sizeof(LONG_PTR));
  return true;
}
