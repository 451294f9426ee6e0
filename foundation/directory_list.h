// The filler of a directory list box, as file dialogs and the directory
// commands show a directory: the files of a pattern, the sub-directories in
// square brackets and the drives as "[-c-]". The list box is the window
// layer's; the filler reaches it through its messages.
#pragma once

#include "platform/win32/types.h"

#ifndef LB_ADDSTRING
#define LB_ADDSTRING 0x0180
#endif
#ifndef LB_ERR
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#endif

// A list box as the filler sees it: the window layer's list box answers its
// messages as SendMessage does (LB_ADDSTRING with the text as lParam gives
// the new item's index, or LB_ERR or LB_ERRSPACE).
class IListBoxMessages {
 public:
  virtual ~IListBoxMessages() = default;
  virtual LRESULT SendMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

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
LRESULT FillDirectoryList(IListBoxMessages &listBox, DWORD flags, const char *pattern);
