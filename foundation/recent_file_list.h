// The recent-file list: the files and tables the user opened last, most
// recent first, each kept in a numbered storage slot so that the settings
// file rewrites only the entries that changed. This is the list and the
// operations the settings store loads and saves it with; adding opened files
// (with their type and action) is the file navigator's side of it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mfc/string.h"

// Slots are stored under the keys "a" (slot 1) to "z" (slot 26), so no list
// holds more entries than that.
constexpr int kMaxRecentFileCapacity = 26;

struct RecentFileEntry {
  CString text;   // "PATH,TYPE,MODE", upper-cased by whoever adds it
  uint8_t slot;   // 1 to the capacity; no two entries share one
  bool dirty;     // the text must be written at the next save
};

struct RecentFileList {
  bool suspended = false;               // while set, nothing is added
  int capacity = 0;                     // the most entries kept
  int savedCapacity = 0;                // the capacity of this run's previous save; 0 before it
  std::vector<RecentFileEntry> entries; // most recent first
};

// Sets the suspended flag and returns its previous value; opens that must not
// be recorded are made with the list suspended.
bool SuspendRecentFiles(RecentFileList &list, bool suspended);

// A negative count counts as 0, one above kMaxRecentFileCapacity as that
// maximum. The most recent entries up to the capacity stay; any of them whose
// slot lies above it moves to the lowest free slot and becomes dirty.
void SetRecentFileCapacity(RecentFileList &list, int count);

// Puts the text at the front. An entry with the same path (the text before
// the first comma, byte for byte) is moved there and takes the new text; a
// full list reuses its oldest entry's slot. A new entry takes the preferred
// slot when it is free and within the capacity (it was loaded from that slot,
// so it is clean), else the lowest free slot (dirty). Nothing happens for an
// empty text, a suspended list or a capacity of 0.
void InsertRecentFileEntry(RecentFileList &list, const char *text, int preferredSlot);

// Puts a file the system opened at the front of the list: the entry
// "PATH,TYPE,FLAGS" with the path upper-cased.
void AddRecentFile(RecentFileList &list, const char *path, int type, int flags);

// Capacity bytes: the entries' slots from the front, then zeros.
std::vector<uint8_t> GetRecentFileOrder(const RecentFileList &list);

// The dirty entry with the smallest slot above the given one; null when none.
RecentFileEntry *FindNextDirtyRecentFile(RecentFileList &list, int slot);
