// The recent-file items of the File menu and their opening.
#include "shell/recent_file_menu.h"

#include <strings.h>

#include <cstdlib>

#include "foundation/default_fonts.h"
#include "foundation/file_name.h"
#include "foundation/file_types.h"
#include "foundation/recent_file_settings.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/user/menu.h"
#include "shell/file_action.h"

namespace {

constexpr int kRecentFileItemLimit = kLastRecentFileCommand - kFirstRecentFileCommand + 1;
constexpr int kTextFileType = 38;

// A decimal number that makes up the whole text.
bool ParseRecentNumber(const std::string &text, int &value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  value = std::atoi(text.c_str());
  return true;
}

bool StartsWithNoCase(const std::string &text, const std::string &start) {
  return !start.empty() && text.size() >= start.size() && strncasecmp(text.c_str(), start.c_str(), start.size()) == 0;
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

RecentFileOpen ParseRecentFileEntry(const std::string &entry) {
  RecentFileOpen open{entry, kNoFileType, kDesignFileMode};
  const size_t first = entry.find(',');
  const size_t second = first == std::string::npos ? std::string::npos : entry.find(',', first + 1);
  int type = -1, mode = 0;
  if (first != std::string::npos) open.name = entry.substr(0, first);
  const bool typed = second != std::string::npos && ParseRecentNumber(entry.substr(first + 1, second - first - 1), type) &&
                     type >= 0 && type < kFileTypeCount;
  if (typed) {
    open.type = type;
    if (ParseRecentNumber(entry.substr(second + 1), mode) && mode >= 1 && mode <= 8) open.mode = mode;
    return open;
  }
  open.type = open.name[0] == ':' ? 0 : GetFileTypeFromExtension(FindFileExtensionOrNull(open.name.c_str()));
  if (open.type == kNoFileType) open.type = kTextFileType;
  return open;
}

std::string RecentFileDisplayName(const std::string &entry, const std::string &currentDirectory,
                                  const std::function<bool(const std::string &)> &fits) {
  std::string text = entry;
  if (!text.empty() && text[0] != ':') {
    std::string directory = currentDirectory;
    while (directory.size() > 1 && IsPathSeparator(directory.back())) directory.pop_back();
    if (StartsWithNoCase(text, directory) && text.size() > directory.size() && IsPathSeparator(text[directory.size()])) {
      text.erase(0, directory.size() + 1);
    } else if (text.size() >= 2 && text[1] == ':' && directory.size() >= 2 && directory[1] == ':' &&
               toupper(static_cast<unsigned char>(text[0])) == toupper(static_cast<unsigned char>(directory[0]))) {
      text.erase(0, 2);
    }
  }
  if (const size_t comma = text.find(','); comma != std::string::npos) text.erase(comma);
  if (fits(text)) return text;
  std::string head = text.substr(0, text.size() / 2), tail = text.substr(text.size() / 2);
  std::string shown = text;
  while (!head.empty()) {
    if (head.size() >= tail.size()) head.pop_back();
    else tail.erase(0, 1);
    shown = head + "..." + tail;
    if (fits(shown)) break;
  }
  return shown;
}

bool FitsRecentFileWidth(const std::string &text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, GetDefaultFont(kDefaultFontDialog));
  SIZE limit{}, size{};
  const std::string ws(32, 'w');
  GetTextExtentPoint32(dc, ws.c_str(), static_cast<int>(ws.size()), &limit);
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, previous);
  DeleteDC(dc);
  return size.cx <= limit.cx;
}

int RebuildRecentFileItems(HMENU menu) {
  const int before = GetMenuItemCount(menu);
  const RecentFileList &list = GetRecentFileList();
  if (GetMenuState(menu, kRecentFileSeparator, MF_BYCOMMAND) == 0xFFFFFFFF) {
    if (!list.entries.empty())
      InsertMenuA(menu, kRecentFilePlaceholder, MF_BYCOMMAND | MF_SEPARATOR, kRecentFileSeparator, nullptr);
  } else {
    for (UINT id = kFirstRecentFileCommand; id <= kLastRecentFileCommand; ++id)
      if (!DeleteMenu(menu, id, MF_BYCOMMAND)) break;
    if (list.entries.empty()) DeleteMenu(menu, kRecentFileSeparator, MF_BYCOMMAND);
  }
  char directory[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof directory, directory);
  int i = 0;
  for (const RecentFileEntry &entry : list.entries) {
    if (i == kRecentFileItemLimit) break;
    const std::string shown = RecentFileDisplayName(static_cast<const char *>(entry.text), directory, FitsRecentFileWidth);
    const std::string item = "&" + std::to_string(i + 1) + " " + shown;
    InsertMenuA(menu, kRecentFilePlaceholder, MF_BYCOMMAND | MF_STRING, kFirstRecentFileCommand + i, item.c_str());
    ++i;
  }
  return GetMenuItemCount(menu) - before;
}

bool OpenRecentFile(HWND owner, int n) {
  const RecentFileList &list = GetRecentFileList();
  if (n < 0 || n >= static_cast<int>(list.entries.size())) return false;
  const RecentFileOpen open = ParseRecentFileEntry(static_cast<const char *>(list.entries[n].text));
  return OpenFileByType(owner, open.type, open.mode, open.name.c_str());
}
