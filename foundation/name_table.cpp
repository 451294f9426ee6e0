// Interning, lookup and growth of the name table. Growth copies the entry
// array, so the heap items' holders are rewritten to the entries' new places.
#include "foundation/name_table.h"

#include "foundation/runtime_error.h"

#include <cstdio>
#include <cstring>
#include <new>

// Keeps identifiers as entries in one array, chained by hash bucket, with unused entries linked
// through the same next field. Interning walks a bucket, and on a miss takes the head of the free
// list, growing the array first when that list is empty. The free functions forward to the global
// table, so InitNameTable must run before them. Growth moves the entries, so a reference to one
// must not be held across an intern.
std::unique_ptr<NameTable> theNameTable;
NameEntry *theNameEntries = nullptr;
uint32_t CFixedName::tablesMade = 0;

namespace {
void (*growthFailureHandler)() = nullptr;

// Links entries from..to-1 in ascending order and ends the run at last: for 744, 1488, -1, entry
// 744 points to 745 and entry 1487 holds -1.
void ChainFree(NameEntry *entries, int32_t from, int32_t to, int16_t last) {
  for (int32_t i = from; i < to; ++i) entries[i].next = static_cast<int16_t>(i + 1 < to ? i + 1 : last);
}
}  // namespace

int NameHash(const char *text) {
  uint32_t sum = 0;
  // Bytes are summed unsigned, so codes above 127 add positively; order has no effect, so "ab" and
  // "ba" both land in bucket 780.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) sum += *p * 4u;
  return static_cast<int>(sum % kNameBuckets);
}

NameTable::NameTable(StringHeap &heap)
    : m_heap(heap), m_sizeBytes(kNameTableFirstBytes), m_capacity(kNameTableFirstBytes / kNameEntryUnit) {
  // The trailing () zeroes the entries; Grow relies on a null text to tell an unused one.
  m_entries.reset(new NameEntry[m_capacity]());
  for (int16_t &head : m_buckets) head = -1;
  ChainFree(m_entries.get(), 0, m_capacity, -1);
  m_freeHead = 0;
}

int16_t NameTable::LookupName(const char *text) const {
  for (int16_t id = m_buckets[NameHash(text)]; id != -1; id = m_entries[id].next)
    if (std::strcmp(m_entries[id].text, text) == 0) return id;
  return -1;
}

int16_t NameTable::InternName(const char *text, size_t length) {
  int hash = NameHash(text);
  for (int16_t id = m_buckets[hash]; id != -1; id = m_entries[id].next)
    if (std::strcmp(m_entries[id].text, text) == 0) return id;
  if (m_freeHead == -1) Grow();
  int16_t id = m_freeHead;
  NameEntry &entry = m_entries[id];
  char *copy = HeapAllocateText(m_heap, text, static_cast<uint32_t>(length + 1), &entry.text);
  if (!copy) RaiseError(150);
  // The free-list link must be read before next is reused for the bucket chain below.
  m_freeHead = entry.next;
  entry.text = copy;
  entry.word = -1;
  entry.next = m_buckets[hash];
  m_buckets[hash] = id;
  return id;
}

void NameTable::Grow() {
  int32_t sizeBytes = m_sizeBytes + kNameTableGrowthBytes;
  int32_t capacity = sizeBytes / kNameEntryUnit;
  // Ids must fit in int16_t: the 43rd growth gives 32767 entries and passes, the 44th is refused.
  if (capacity >= kNameTableLimit) RaiseError(216);
  std::unique_ptr<NameEntry[]> entries(new (std::nothrow) NameEntry[capacity]());
  if (!entries) {
    if (growthFailureHandler) growthFailureHandler();
    char size[16];
    std::snprintf(size, sizeof size, "%6d", static_cast<int>(sizeBytes));
    RaiseErrorText(217, size);
  }
  for (int32_t i = 0; i < m_capacity; ++i) {
    entries[i] = m_entries[i];
    // The heap item must point back at the new slot, since the old array is freed below.
    if (entries[i].text) HeapSetOwner(entries[i].text, &entries[i].text);
  }
  ChainFree(entries.get(), m_capacity, capacity, m_freeHead);
  m_freeHead = static_cast<int16_t>(m_capacity);
  m_entries = std::move(entries);
  // Only the global table has its entries mirrored in theNameEntries.
  if (theNameTable.get() == this) theNameEntries = m_entries.get();
  m_sizeBytes = sizeBytes;
  m_capacity = capacity;
}

void InitNameTable() {
  theNameTable = std::make_unique<NameTable>(GetStringHeap(0));
  theNameEntries = theNameTable->Entries();
  // Fixed names start with table number 0, so counting the first table as 1 already makes their
  // cached ids stale.
  ++CFixedName::tablesMade;
}

void FreeNameTable() {
  theNameTable.reset();
  theNameEntries = nullptr;
}

void SetNameTableGrowthFailureHandler(void (*handler)()) { growthFailureHandler = handler; }

int16_t InternName(const char *text, size_t length) { return theNameTable->InternName(text, length); }

int16_t InternNameCopy(const char *text) { return theNameTable->InternName(text, std::strlen(text)); }

int16_t InternCString(const std::string &text) { return theNameTable->InternName(text.c_str(), text.size()); }

int16_t LookupName(const char *text) { return theNameTable->LookupName(text); }

CVar *(*theHolderMaker)(NameEntry &entry) = nullptr;

const char *NameText(int16_t id) { return id < 0 ? "" : theNameTable->Entry(id).text; }

int16_t CFixedName::Intern() {
  m_id = InternNameCopy(m_text);
  m_table = tablesMade;
  return m_id;
}
