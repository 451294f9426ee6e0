// The accelerator table store and the RT_ACCELERATOR reader.
#include "platform/win32/user/accelerator.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/slot_table.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Keeps accelerator tables as vectors of ACCEL in one slot table and hands out tagged handles
// instead of pointers. A table starts as caller records or as resource bytes; both ways mask the
// flags and end in NewTable, which stores the vector and turns its slot value into a handle.
// Copying and destroying go back through FindTable, which sets the last error when the handle
// names no table.
struct AcceleratorTable {
  std::vector<ACCEL> entries;
};

// Tagged with bit 2 so a table handle never equals a window, cursor or menu
// handle.
using AcceleratorTables = SlotTable<AcceleratorTable, 3, 12>;

AcceleratorTables &Tables() {
  static AcceleratorTables tables;
  return tables;
}

// Setting bit 2 tags the value: 0x18 becomes 0x1C, and ValueOf clears the bit again.
HACCEL HandleOf(uintptr_t value) { return reinterpret_cast<HACCEL>(value | 4); }
uintptr_t ValueOf(HACCEL table) { return reinterpret_cast<uintptr_t>(table) & ~uintptr_t{4}; }

std::shared_ptr<AcceleratorTable> FindTable(HACCEL table) {
  // The low three bits must be exactly 100 before the slot table is asked, so a null handle
  // already fails here.
  std::shared_ptr<AcceleratorTable> found =
      (reinterpret_cast<uintptr_t>(table) & 7) == 4 ? Tables().Find(ValueOf(table)) : nullptr;
  if (!found) SetLastError(ERROR_INVALID_ACCEL_HANDLE);
  return found;
}

HACCEL NewTable(std::vector<ACCEL> entries) {
  auto table = std::make_shared<AcceleratorTable>();
  table->entries = std::move(entries);
  uintptr_t value = Tables().Insert(std::move(table));
  // Slot value 0 means nothing was stored; tagging it would give 4, which a caller would take for
  // a real handle.
  return value ? HandleOf(value) : nullptr;
}

constexpr BYTE kKnownFlags = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;
constexpr WORD kLastEntry = 0x80;

}  // namespace

// ---- CreateAcceleratorTableA ----
HACCEL CreateAcceleratorTableA(LPACCEL paccel, int cAccel) {
  RequireWindowThread("CreateAcceleratorTableA");
  if (!paccel || cAccel <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<ACCEL> entries(paccel, paccel + cAccel);
  for (ACCEL &entry : entries) entry.fVirt &= kKnownFlags;
  return NewTable(std::move(entries));
}

// ---- DestroyAcceleratorTable ----
BOOL DestroyAcceleratorTable(HACCEL hAccel) {
  RequireWindowThread("DestroyAcceleratorTable");
  if (!FindTable(hAccel)) return FALSE;
  return Tables().Remove(ValueOf(hAccel), [](const AcceleratorTable &) { return true; }) ? TRUE : FALSE;
}

// ---- CopyAcceleratorTableA ----
int CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
  std::shared_ptr<AcceleratorTable> table = FindTable(hAccelSrc);
  if (!table) return 0;
  int size = int(table->entries.size());
  if (!lpAccelDst) return size;
  // A negative count copies nothing, and asking for 10 of 3 entries copies 3.
  int copied = std::clamp(cAccelEntries, 0, size);
  std::copy_n(table->entries.begin(), copied, lpAccelDst);
  return copied;
}

// ---- LoadAcceleratorsA ----
HACCEL LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName) {
  RequireWindowThread("LoadAcceleratorsA");
  HRSRC found = FindResourceA(hInstance, lpTableName, RT_ACCELERATOR);
  if (!found) return nullptr;
  return LoadAcceleratorTemplate(LockResource(LoadResource(hInstance, found)), SizeofResource(hInstance, found));
}

HACCEL LoadAcceleratorTemplate(const void *table, size_t size) {
  auto *bytes = static_cast<const BYTE *>(table);
  std::vector<ACCEL> entries;
  // Stops before a partial entry: with 20 bytes it reads at 0 and 8, as 16 + 8 passes the end.
  // Null bytes skip the loop and fail below.
  for (size_t at = 0; bytes && at + 8 <= size; at += 8) {
    WORD flags = WORD(bytes[at] | bytes[at + 1] << 8);
    entries.push_back(ACCEL{BYTE(flags & kKnownFlags), WORD(bytes[at + 2] | bytes[at + 3] << 8),
                            WORD(bytes[at + 4] | bytes[at + 5] << 8)});
    // Tests the raw flags, because the stored entry has lost 0x80: 0x91 is kept as 0x11. The
    // flagged entry itself is already in the table.
    if (flags & kLastEntry) return NewTable(std::move(entries));
  }
  SetLastError(ERROR_INVALID_DATA);
  return nullptr;
}
