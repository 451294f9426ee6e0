// The recent-file list's order, slots and capacity.
#include "foundation/recent_file_list.h"

#include "platform/win32/kernel/ansi_text.h"

#include <cstring>
#include <string>

namespace {

// The path part of an entry text: everything before the first comma.
size_t PathLength(const char *text) { return std::strcspn(text, ","); }

// One file, however the name was typed: case-blind, and either slash
// separates (a script run by a relative name is added with its directory's
// backslashes and the name's forward slash).
char PathUnit(char c) { return c == '/' ? '\\' : AnsiToUpper(c); }

// Only the parts before the first comma count, so a changed type or mode still matches. Comparing
// the lengths first keeps a path from matching a longer one that starts with it.
bool SamePath(const CString &entry, const char *text) {
  const char *stored = entry;
  size_t length = PathLength(stored);
  if (length != PathLength(text)) return false;
  for (size_t i = 0; i < length; ++i)
    if (PathUnit(stored[i]) != PathUnit(text[i])) return false;
  return true;
}

// Bit n set: slot n is taken.
using SlotSet = uint32_t;

// Bit 0 stands for no slot, so the search starts at 1: with slots 1 and 3 taken it gives 2.
// Callers must leave a slot free within the capacity, or the result lies above it.
uint8_t LowestFreeSlot(SlotSet used) {
  uint8_t slot = 1;
  while (used & (SlotSet{1} << slot)) ++slot;
  return slot;
}

}  // namespace

bool SuspendRecentFiles(RecentFileList &list, bool suspended) {
  bool previous = list.suspended;
  list.suspended = suspended;
  return previous;
}

void SetRecentFileCapacity(RecentFileList &list, int count) {
  if (count < 0) count = 0;
  if (count > kMaxRecentFileCapacity) count = kMaxRecentFileCapacity;
  list.capacity = count;
  if (list.entries.size() > static_cast<size_t>(count)) list.entries.resize(count);
  // The kept slots are all collected before any entry is renumbered; otherwise an entry near the
  // front could be given a slot that a later entry still holds.
  SlotSet used = 0;
  for (const RecentFileEntry &entry : list.entries)
    if (entry.slot <= count) used |= SlotSet{1} << entry.slot;
  for (RecentFileEntry &entry : list.entries) {
    if (entry.slot <= count) continue;
    entry.slot = LowestFreeSlot(used);
    entry.dirty = true;
    used |= SlotSet{1} << entry.slot;
  }
}

void InsertRecentFileEntry(RecentFileList &list, const char *text, int preferredSlot) {
  // The capacity test also protects the full-list branch below, which would call back() on an
  // empty vector.
  if (list.capacity == 0 || list.suspended || text == nullptr || *text == '\0') return;
  std::vector<RecentFileEntry> &entries = list.entries;
  SlotSet used = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (SamePath(entries[i].text, text)) {
      // The copy carries the slot over the erase. The preferred slot is ignored here, so the
      // entry's old key is rewritten at the next save.
      RecentFileEntry entry = entries[i];
      entries.erase(entries.begin() + i);
      entry.text = text;
      entry.dirty = true;
      entries.insert(entries.begin(), entry);
      return;
    }
    used |= SlotSet{1} << entries[i].slot;
  }
  RecentFileEntry entry;
  if (entries.size() < static_cast<size_t>(list.capacity)) {
    // The range is tested before the shift, so a preferred slot of 0 or above the capacity never
    // reaches it.
    bool preferredFree =
        preferredSlot > 0 && preferredSlot <= list.capacity && !(used & (SlotSet{1} << preferredSlot));
    entry.slot = preferredFree ? static_cast<uint8_t>(preferredSlot) : LowestFreeSlot(used);
    entry.dirty = !preferredFree;
  } else {
    entry.slot = entries.back().slot;
    entry.dirty = true;
    entries.pop_back();
  }
  entry.text = text;
  entries.insert(entries.begin(), entry);
}

std::vector<uint8_t> GetRecentFileOrder(const RecentFileList &list) {
  std::vector<uint8_t> slots(list.capacity, 0);
  for (size_t i = 0; i < list.entries.size() && i < slots.size(); ++i) slots[i] = list.entries[i].slot;
  return slots;
}

// Passing each result's slot back in visits the dirty entries in rising slot order and comes to an
// end even if the flags stay set. The pointer goes into the entries vector, so an insertion
// invalidates it.
RecentFileEntry *FindNextDirtyRecentFile(RecentFileList &list, int slot) {
  RecentFileEntry *found = nullptr;
  for (RecentFileEntry &entry : list.entries)
    if (entry.dirty && entry.slot > slot && (found == nullptr || entry.slot < found->slot)) found = &entry;
  return found;
}

void AddRecentFile(RecentFileList &list, const char *path, int type, int flags) {
  const std::string entry = AnsiUpper(path ? path : "") + "," + std::to_string(type) + "," + std::to_string(flags);
  // Slot 0 is no preference, so a new file gets a free or reused slot and is marked for writing.
  InsertRecentFileEntry(list, entry.c_str(), 0);
}
