// The window table: window records in a slot table (slot_table.h) whose
// slots go round 16384 generations. The table is locked because IsWindow and
// PostMessageA may ask from any thread; the records themselves are touched by
// the window thread alone.
#include "platform/win32/user/window_record.h"

#include <cstdint>
#include <cstring>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/slot_table.h"

namespace {

// slot + 1 uses bits 1..16, generations bits 17..30.
using WindowTable = SlotTable<Window, 1, 14>;

WindowTable &TheTable() {
  static WindowTable table;
  return table;
}

uintptr_t ValueOf(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }

}  // namespace

LPCSTR MenuName(const WindowClass &windowClass) {
  return windowClass.menuName ? windowClass.menuName->c_str() : windowClass.menuId;
}

HWND InsertWindow(std::shared_ptr<Window> window) {
  HWND hwnd = reinterpret_cast<HWND>(TheTable().Insert(window));
  // Only the window thread reads a record, so the handle may be written once
  // the record is in the table.
  if (hwnd) window->handle = hwnd;
  return hwnd;
}

void RemoveWindow(HWND hwnd) {
  TheTable().Remove(ValueOf(hwnd), [](const Window &) { return true; });
}

std::shared_ptr<Window> FindWindowRecord(HWND hwnd) { return TheTable().Find(ValueOf(hwnd)); }

std::shared_ptr<Window> WindowOrError(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

bool IsLiveWindow(HWND hwnd) { return TheTable().IsLive(ValueOf(hwnd)); }

std::vector<HWND> LiveWindows() {
  std::vector<HWND> handles;
  for (uintptr_t value : TheTable().LiveHandles()) handles.push_back(reinterpret_cast<HWND>(value));
  return handles;
}

std::vector<HWND> &TopLevelWindows() {
  static std::vector<HWND> windows;
  return windows;
}

std::vector<HWND> &SiblingList(const Window &window) {
  if (window.parent)
    if (std::shared_ptr<Window> parent = FindWindowRecord(window.parent)) return parent->children;
  return TopLevelWindows();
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
