// The filler of a directory list box, as file dialogs and the directory
// commands show a directory: the files of a pattern, the sub-directories in
// square brackets and the drives as "[-c-]". Each text goes to the list box
// window with LB_ADDSTRING, which answers the new item's index or LB_ERR or
// LB_ERRSPACE.
#pragma once

#include "platform/win32/user/user_types.h"

// The list-box message and answers the filler uses, with their Windows
// values, until the list-box control's header holds them.
#ifndef LB_ADDSTRING
#define LB_ADDSTRING 0x0180
#endif
#ifndef LB_ERR
#define LB_ERR (-1)
#endif
#ifndef LB_ERRSPACE
#define LB_ERRSPACE (-2)
#endif

// Flags besides the attribute bits of the search (0: normal files).
constexpr DWORD kListExclusive = 0x8000;  // only entries with the flags' attributes, no "."
constexpr DWORD kListDrives = 0x4000;     // the drives after the entries

// Lists the entries the pattern finds with the flags' attributes, each in
// lower case: a directory as "[name]", a file by its name (backup files only
// when the setting "Desktop"/"ShowBackupFiles" is on), then with kListDrives
// the drives. A pattern with a directory part is listed from that directory,
// and the current directory is given back afterwards. Returns the last list
// box result, 0 when the pattern's directory cannot be entered or nothing was
// listed; a list-box error ends the listing.
LRESULT FillDirectoryList(HWND listBox, DWORD flags, const char *pattern);
