// The recent-directory list, program-wide and on the main thread only.
#include "controls/recent_directories.h"

#include <algorithm>
#include <string>

#include "foundation/current_directory.h"
#include "foundation/recent_directory_list.h"
#include "foundation/setting_keys.h"
#include "foundation/settings_store.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

// Keeps one list of directories for the whole program and moves it between memory and numbered
// settings keys. Loading replaces the list and picks the entry to start in, adding puts a path at
// the end, and saving writes the newest entries back. CRecentDirectoryList only forwards to these
// functions, so code that goes through the installed interface works on the same list.
constexpr const char *kRecentSection = "Directories";
constexpr int kRecentDirectoryKeys = 10;

// Built on first use, so callers do not depend on the order in which static objects are
// constructed.
std::vector<CString> &List() {
  static std::vector<CString> list;
  return list;
}

class CRecentDirectoryList : public IRecentDirectoryList {
 public:
  const char *Load() override { return LoadRecentDirectories(); }
  void Add(const char *path) override { AddRecentDirectory(path); }
  void Save() override { SaveRecentDirectories(); }
};
}  // namespace

void AddRecentDirectory(const char *path) {
  std::vector<CString> &list = List();
  auto same = [path](const CString &entry) { return AnsiEqualNoCase(static_cast<const char *>(entry), path); };
  list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
  list.emplace_back(path);
}

const char *LoadRecentDirectories() {
  std::vector<CString> &list = List();
  list.clear();
  int current = GetDirectoriesCurrent();
  // "Current" names a key: the entry read from it, wherever it lands in the
  // list once empty and repeated keys are passed over.
  int currentEntry = current;
  for (int key = 0; key < kRecentDirectoryKeys; ++key) {
    char path[MAX_PATH];
    if (GetProfileText(kRecentSection, std::to_string(key).c_str(), "", path, sizeof path) == 0) continue;
    auto same = [&path](const CString &entry) { return AnsiEqualNoCase(static_cast<const char *>(entry), path); };
    auto found = std::find_if(list.begin(), list.end(), same);
    // Taken before the append: for a new path it is the position that path is about to get, for a
    // repeat that of the earlier entry. With keys "0" and "2" filled, key 2 gets index 1.
    const int index = static_cast<int>(found - list.begin());
    if (found == list.end()) list.emplace_back(path);
    if (key == current) currentEntry = index;
  }
  if (list.empty()) {
    CFileName directory;
    GetCurrentDirectoryNoSlash(directory);
    list.emplace_back(directory.Text());
  }
  // Covers a negative "Current" as well as one too large, such as 7 with two entries.
  if (currentEntry < 0 || static_cast<size_t>(currentEntry) >= list.size()) currentEntry = 0;
  // The pointer belongs to the list entry and holds only until the list next changes.
  return list[static_cast<size_t>(currentEntry)];
}

void SaveRecentDirectories() {
  const std::vector<CString> &list = List();
  // With 12 entries first is 2, so entries 2 to 11 go to keys 0 to 9.
  const size_t first = list.size() > kRecentDirectoryKeys ? list.size() - kRecentDirectoryKeys : 0;
  CFileName directory;
  GetCurrentDirectoryNoSlash(directory);
  int current = -1;
  for (size_t i = first; i < list.size(); ++i) {
    const int key = static_cast<int>(i - first);
    WriteProfileText(kRecentSection, std::to_string(key).c_str(), list[i]);
    if (current < 0 && AnsiEqualNoCase(static_cast<const char *>(list[i]), directory.Text())) current = key;
  }
  SetDirectoriesCurrent(current);
}

const std::vector<CString> &RecentDirectories() { return List(); }

void InstallRecentDirectoryList() {
  // Static because the installed pointer is used after this function has returned.
  static CRecentDirectoryList list;
  SetRecentDirectoryList(&list);
}
