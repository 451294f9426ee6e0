// The name table: every identifier a script, form, class or the run time
// names is interned once and handled afterwards as a 16-bit name id, an index
// into one array of entries. The compiler writes ids into p-code, the
// interpreter binds variables and functions to the entries. Ids are never
// reused and names never removed. The texts live in the kind-0 string heap.
#pragma once

#include "foundation/string_heap.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>

struct CVar;

// No field binding is cached in the entry: a field is found in its work area
// each time it is asked for. Without one the entry takes 32 bytes, so that a
// name's entry is reached from its id by one shift.
struct NameEntry {
  char *text;           // in the name heap; the heap item's holder is this field
  CVar *variable;       // the cell bound to the name, null when none
  void *function;       // the procedure bound to the name
  int16_t word;         // -1 when the entry is made; the interpreter's
  uint8_t flags[2];     // the interpreter's; byte 0 is the variable's flag byte
  int16_t next;         // next entry in the hash chain or the free list; -1 ends
};
static_assert(sizeof(NameEntry) == 32);

// Flag byte 0 of an entry.
constexpr uint8_t kNameOwnsCell = 0x01;     // the cell came from the pool for this name
constexpr uint8_t kNameCopyOnHide = 0x10;   // a hiding declaration starts from a copy
// The name has a variable that is not made yet: the `arguments` holder of a
// call of its function, made from the call's values when it is first read
// (`variable` is null meanwhile). A restore of the name's saved flags ends it.
constexpr uint8_t kNameHolderPending = 0x20;

constexpr int kNameBuckets = 977;
// The table's size is counted in 22-byte entries, its stored entry size: it
// starts at 16,368 bytes (744 entries), grows by 16,384 bytes, and may not
// reach 32,768 entries.
constexpr int32_t kNameEntryUnit = 22;
constexpr int32_t kNameTableFirstBytes = 0x3ff0;
constexpr int32_t kNameTableGrowthBytes = 0x4000;
constexpr int32_t kNameTableLimit = 0x8000;

class NameTable {
 public:
  explicit NameTable(StringHeap &heap);
  NameTable(const NameTable &) = delete;
  NameTable &operator=(const NameTable &) = delete;

  // The id of the name, added when absent. The text is hashed and compared up
  // to its NUL; `length` bytes of it are kept.
  int16_t InternName(const char *text, size_t length);
  // The id of the name, or -1; never adds.
  int16_t LookupName(const char *text) const;

  NameEntry &Entry(int16_t id) { return m_entries[id]; }
  // The entries, indexed by id; they move when the table grows.
  NameEntry *Entries() { return m_entries.get(); }
  int32_t Capacity() const { return m_capacity; }
  int32_t SizeInBytes() const { return m_sizeBytes; }

 private:
  void Grow();

  StringHeap &m_heap;
  std::unique_ptr<NameEntry[]> m_entries;
  int16_t m_buckets[kNameBuckets];
  int32_t m_sizeBytes;
  int32_t m_capacity;
  int16_t m_freeHead;
};

// The hash of a name: the sum of its bytes times 4, modulo 977.
int NameHash(const char *text);

// The run time's table, made at start-up in the kind-0 heap.
void InitNameTable();
// Called when the entry array cannot grow, before error 217 is raised: the
// compiler installs one that ends a silent compile with 217 pending
// instead (null: none).
void SetNameTableGrowthFailureHandler(void (*handler)());
void FreeNameTable();
// Every handler reaches the table's entries, so the access is inline.
extern std::unique_ptr<NameTable> theNameTable;
inline NameTable &GetNameTable() { return *theNameTable; }
// The run time's table's entries, kept beside the table wherever it is made
// or grows: one load reaches them, where the table's address would be read
// again after every store of a flag byte (a byte store may alias anything).
[[gnu::visibility("hidden")]] extern NameEntry *theNameEntries;  // hidden: only the program links it
inline NameEntry &GetNameEntry(int16_t id) {
  assert(theNameEntries == theNameTable->Entries());
  return theNameEntries[id];
}

// Makes the variable of a name whose holder is pending; installed by the
// interpreter, which alone makes names pending.
extern CVar *(*theHolderMaker)(NameEntry &entry);
// The name's variable, made first when it is pending: every read of a
// name's variable goes through here, so that none sees a pending name as one
// without a variable. Null when the name has none.
inline CVar *NameVariable(NameEntry &entry) {
  CVar *variable = entry.variable;
  if (variable || !(entry.flags[0] & kNameHolderPending)) [[likely]]
    return variable;
  return theHolderMaker(entry);
}
inline CVar *NameVariable(int16_t id) { return NameVariable(GetNameEntry(id)); }
// The name's variable when it is made: for the dispatch loop's fast paths,
// which leave every name without one, pending or not, to the general path.
inline CVar *MadeNameVariable(const NameEntry &entry) { return entry.variable; }
int16_t InternName(const char *text, size_t length);
int16_t InternNameCopy(const char *text);
int16_t InternCString(const std::string &text);
int16_t LookupName(const char *text);
// The text of a name id; "" for -1.
const char *NameText(int16_t id);

// A name the run time uses over and over ("Object", "length"): interned once
// per name table, its id kept for the table's life.
class CFixedName {
 public:
  explicit constexpr CFixedName(const char *text) : m_text(text) {}
  int16_t Id() { return m_table == tablesMade ? m_id : Intern(); }

  // Counts the tables made, so that a new one makes every fixed name look
  // itself up again.
  [[gnu::visibility("hidden")]] static uint32_t tablesMade;  // hidden: only the program links it

 private:
  int16_t Intern();

  const char *m_text;
  int16_t m_id = -1;
  uint32_t m_table = 0;
};
