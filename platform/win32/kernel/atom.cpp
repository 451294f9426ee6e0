// The global atom table in a shared segment: 16384 entries for the atoms
// 0xC000 to 0xFFFF, guarded by a robust mutex in the segment's header.
#include "platform/win32/kernel/atom.h"

#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/kernel/robust_mutex.h"
#include "platform/win32/kernel/shared_segment.h"
#include "platform/win32/kernel/wait.h"

namespace {

constexpr int kEntries = 0x10000 - MAXINTATOM;
constexpr size_t kMaxName = 255;

struct AtomEntry {
  uint16_t references;  // 0: free
  uint8_t length;
  char name[kMaxName];
};

struct AtomTable {
  pthread_mutex_t lock;
  uint32_t used;  // entries at or above this index were never used
  AtomEntry entries[kEntries];
};

// Holds the table's lock for one call. A holder that died inside a call left
// at worst an entry half written, which its count (written last) keeps free.
class TableLock {
 public:
  TableLock() {
    static std::mutex openMutex;
    // Kept for the process's life, so that the table outlives its users'
    // calls; looked up again each time in case the run directory changed.
    static std::shared_ptr<SharedSegment> segment;
    {
      std::lock_guard<std::mutex> hold(openMutex);
      SegmentRequest request;
      request.kind = "atoms";
      request.name = "global";
      request.size = sizeof(AtomTable);
      request.keepMapped = true;
      request.initialise = [](void *memory) { InitSharedMutex(&static_cast<AtomTable *>(memory)->lock); };
      bool created = false;
      if (std::shared_ptr<SharedSegment> current = OpenSharedSegment(request, created)) segment = std::move(current);
      else segment.reset();
      if (segment) table_ = static_cast<AtomTable *>(segment->data());
    }
    if (table_ && LockSharedMutex(&table_->lock, INFINITE) == WAIT_FAILED) table_ = nullptr;
  }
  ~TableLock() {
    if (table_) pthread_mutex_unlock(&table_->lock);
  }
  TableLock(const TableLock &) = delete;
  TableLock &operator=(const TableLock &) = delete;

  AtomTable *table() const { return table_; }

 private:
  AtomTable *table_ = nullptr;
};

// What an atom argument names: an integer atom, a string, or nothing valid.
struct AtomName {
  bool valid = false;
  ATOM integer = 0;  // nonzero for an integer atom
  std::string_view text;
};

AtomName ParseAtomName(LPCSTR name) {
  AtomName out;
  if (IS_INTRESOURCE(name)) {
    WORD value = LOWORD(name);
    out.valid = value != 0 && value < MAXINTATOM;
    out.integer = value;
  } else {
    out.text = name;
    if (out.text.size() > 1 && out.text[0] == '#' &&
        out.text.find_first_not_of("0123456789", 1) == std::string_view::npos && out.text.size() <= 6) {
      unsigned long value = strtoul(name + 1, nullptr, 10);
      out.valid = value != 0 && value < MAXINTATOM;
      out.integer = static_cast<ATOM>(value);
    } else {
      out.valid = !out.text.empty() && out.text.size() <= kMaxName;
    }
  }
  if (!out.valid) SetLastError(ERROR_INVALID_PARAMETER);
  return out;
}

int FindEntry(const AtomTable &table, std::string_view text) {
  for (uint32_t i = 0; i < table.used; ++i) {
    const AtomEntry &entry = table.entries[i];
    if (entry.references && entry.length == text.size() &&
        AnsiEqualNoCase(std::string_view(entry.name, entry.length), text))
      return static_cast<int>(i);
  }
  return -1;
}

ATOM AtomOfEntry(int index) { return static_cast<ATOM>(MAXINTATOM + index); }

// The entry of a string atom in use; null otherwise.
AtomEntry *EntryOfAtom(AtomTable &table, ATOM atom) {
  if (atom < MAXINTATOM) return nullptr;
  uint32_t index = atom - MAXINTATOM;
  if (index >= table.used || table.entries[index].references == 0) return nullptr;
  return &table.entries[index];
}

// The atom of a name argument: an integer atom as it is, 0 for a name that
// is not valid; for a string, what `lookUp(table, text, index)` gives under
// the table's lock, `index` being the string's entry or -1.
template <class LookUp>
ATOM AtomOfName(LPCSTR lpString, LookUp lookUp) {
  AtomName name = ParseAtomName(lpString);
  if (!name.valid) return 0;
  if (name.integer) return name.integer;
  TableLock lock;
  AtomTable *table = lock.table();
  if (!table) return 0;
  return lookUp(*table, name.text, FindEntry(*table, name.text));
}

// One more reference of the string's entry, or the string entered in the
// first free entry.
ATOM AddString(AtomTable &table, std::string_view text, int index) {
  if (index >= 0) {
    AtomEntry &entry = table.entries[index];
    if (entry.references < 0xFFFF) ++entry.references;
    return AtomOfEntry(index);
  }
  uint32_t free = 0;
  while (free < table.used && table.entries[free].references) ++free;
  if (free == kEntries) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  AtomEntry &entry = table.entries[free];
  memcpy(entry.name, text.data(), text.size());
  entry.length = static_cast<uint8_t>(text.size());
  entry.references = 1;
  if (free == table.used) ++table.used;
  return AtomOfEntry(static_cast<int>(free));
}

}  // namespace

// ---- GlobalAddAtomA ----
ATOM GlobalAddAtomA(LPCSTR lpString) { return AtomOfName(lpString, AddString); }

// ---- GlobalFindAtomA ----
ATOM GlobalFindAtomA(LPCSTR lpString) {
  return AtomOfName(lpString, [](AtomTable &, std::string_view, int index) -> ATOM {
    if (index < 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return 0;
    }
    return AtomOfEntry(index);
  });
}

// ---- GlobalGetAtomNameA ----
UINT GlobalGetAtomNameA(ATOM nAtom, LPSTR lpBuffer, int nSize) {
  if (nSize <= 0 || !lpBuffer) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::string text;
  if (nAtom != 0 && nAtom < MAXINTATOM) {
    text = std::to_string(nAtom);
    text.insert(text.begin(), '#');
  } else {
    TableLock lock;
    AtomTable *table = lock.table();
    if (!table) return 0;
    AtomEntry *entry = EntryOfAtom(*table, nAtom);
    if (!entry) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    text.assign(entry->name, entry->length);
  }
  size_t count = text.size() < static_cast<size_t>(nSize) ? text.size() : static_cast<size_t>(nSize) - 1;
  memcpy(lpBuffer, text.data(), count);
  lpBuffer[count] = '\0';
  return static_cast<UINT>(count);
}

// ---- GlobalDeleteAtom ----
ATOM GlobalDeleteAtom(ATOM nAtom) {
  if (nAtom != 0 && nAtom < MAXINTATOM) return 0;
  TableLock lock;
  AtomTable *table = lock.table();
  if (!table) return nAtom;
  AtomEntry *entry = EntryOfAtom(*table, nAtom);
  if (!entry) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nAtom;
  }
  --entry->references;
  return 0;
}
