// Loading and saving the recent-file list in section "MRU_Files".
#include "foundation/recent_file_settings.h"

#include <utility>

#include "foundation/setting_keys.h"
#include "foundation/settings_store.h"
#include "foundation/startup_switches.h"

namespace {

constexpr char kSection[] = "MRU_Files";
constexpr char kOrderKey[] = "Order";
constexpr int kOrderSize = 80;        // at most 79 letters are read
constexpr int kEntrySize = 280;       // at most 279 characters of an entry

RecentFileList recentFiles;

// The key of a slot: its letter, "a" for slot 1.
struct SlotKey {
  char name[2];
  explicit SlotKey(int slot) : name{static_cast<char>('a' + slot - 1), '\0'} {}
};

}  // namespace

void ReadRecentFileSetting(const char *section, const char *key, RecentFileList &list) {
  char order[kOrderSize];
  int length = GetProfileText(section, key, "", order, sizeof order);
  for (int i = length - 1; i >= 0; --i) {
    char letter = order[i];
    if (letter < 'a' || letter > 'z') continue;
    int slot = letter - 'a' + 1;
    char text[kEntrySize];
    if (GetProfileText(section, SlotKey(slot).name, "", text, sizeof text) > 0)
      InsertRecentFileEntry(list, text, slot);
  }
}

void WriteRecentFileSetting(const char *section, const char *key, RecentFileList &list) {
  CString order;
  for (uint8_t slot : GetRecentFileOrder(list))
    if (slot != 0) order += SlotKey(slot).name;
  WriteProfileText(section, key, order);
  for (RecentFileEntry *entry = FindNextDirtyRecentFile(list, 0); entry != nullptr;
       entry = FindNextDirtyRecentFile(list, entry->slot)) {
    WriteProfileText(section, SlotKey(entry->slot).name, entry->text);
    entry->dirty = false;
  }
  for (int slot = list.savedCapacity; slot > list.capacity; --slot)
    WriteProfileText(section, SlotKey(slot).name, nullptr);
  list.savedCapacity = list.capacity;
}

RecentFileList &GetRecentFileList() { return recentFiles; }

void SetRecentFileList(RecentFileList list) {
  recentFiles = std::move(list);
  WriteRecentFileSetting(kSection, kOrderKey, recentFiles);
}

void LoadStartupLayoutSettings() {
  GetFormDesignerGridPixelUnits();
  SetRecentFileCapacity(recentFiles, GetMRU_FilesMaximumSize());
  ReadRecentFileSetting(kSection, kOrderKey, recentFiles);
}

void SaveRecentFileList() {
  // A server agent's runs are its users' requests, no person's recent files.
  if (!IsServerAgent()) WriteRecentFileSetting(kSection, kOrderKey, recentFiles);
}
