// The recent files on the main frame's File menu: the items "&1 name" to
// "&9 name" between the separator 2035 and the placeholder 2048, rebuilt from
// the recent-file list each time the menu opens, and the opening of an entry
// by the type and mode it was recorded with.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

constexpr UINT kRecentFileSeparator = 2035;
constexpr UINT kFirstRecentFileCommand = 2036;
constexpr UINT kLastRecentFileCommand = 2044;
constexpr UINT kRecentFilePlaceholder = 2048;

// An entry "name[,type,mode]" as it opens: the file, its type (recorded, or
// by its extension with no type becoming text) and its mode (recorded when 1
// to 8, else 3). A recorded type outside the file-type table counts as none
// recorded.
struct RecentFileOpen {
  std::string name;
  int type;
  int mode;
};
RecentFileOpen ParseRecentFileEntry(const std::string &entry);

// The name an entry shows in the menu: without the current directory when
// it begins with it, else without its drive when that is the current one;
// cut at the first comma; and while wider than `fits` says, one character at
// a time dropped from the inner end of the longer half with "..." between
// the halves.
std::string RecentFileDisplayName(const std::string &entry, const std::string &currentDirectory,
                                  const std::function<bool(const std::string &)> &fits);
// The width test of the menu: no wider than 32 "w" of the dialogs' default font.
bool FitsRecentFileWidth(const std::string &text);

// Rebuilds the items in the menu that holds the placeholder from the
// application's recent-file list (at most nine). The number of items the
// menu gained (negative when it lost some), so that a walk over its items can
// follow.
int RebuildRecentFileItems(HMENU menu);

// Opens entry n (0 for the first) of the application's list; false when
// there is no such entry or its command did not run to its end.
bool OpenRecentFile(HWND owner, int n);
