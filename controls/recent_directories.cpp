// The recent-directory list, program-wide and on the main thread only.
#include "controls/recent_directories.h"

#include <algorithm>

#include "platform/win32/kernel/ansi_text.h"

namespace {
std::vector<CString> &List() {
  static std::vector<CString> list;
  return list;
}
}  // namespace

void AddRecentDirectory(const char *path) {
  std::vector<CString> &list = List();
  auto same = [path](const CString &entry) { return AnsiEqualNoCase(static_cast<const char *>(entry), path); };
  list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
  list.emplace_back(path);
}

const std::vector<CString> &RecentDirectories() { return List(); }
