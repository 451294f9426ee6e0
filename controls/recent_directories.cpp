// The recent-directory list, program-wide and on the main thread only.
#include "controls/recent_directories.h"

#include <algorithm>

#include "foundation/current_directory.h"
#include "foundation/recent_directory_list.h"
#include "foundation/setting_keys.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {
std::vector<CString> &List() {
  static std::vector<CString> list;
  return list;
}

class CRecentDirectoryList : public IRecentDirectoryList {
 public:
  const char *Load() override { return LoadRecentDirectories(); }
  void Add(const char *path) override { AddRecentDirectory(path); }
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
  for (char key[2] = "0"; key[0] <= '9'; ++key[0]) {
    char path[MAX_PATH];
    if (GetProfileText("Directories", key, "", path, sizeof path) == 0) continue;
    auto same = [&path](const CString &entry) { return AnsiEqualNoCase(static_cast<const char *>(entry), path); };
    if (std::none_of(list.begin(), list.end(), same)) list.emplace_back(path);
  }
  if (list.empty()) {
    CFileName current;
    GetCurrentDirectoryNoSlash(current);
    list.emplace_back(current.Text());
  }
  int current = GetDirectoriesCurrent();
  return current >= 0 && static_cast<size_t>(current) < list.size() ? static_cast<const char *>(list[current]) : nullptr;
}

const std::vector<CString> &RecentDirectories() { return List(); }

void InstallRecentDirectoryList() {
  static CRecentDirectoryList list;
  SetRecentDirectoryList(&list);
}
