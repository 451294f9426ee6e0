// The folder browser: a dialog with the caller's text over a tree view of
// the drives and their folders (the real directories behind them, read as
// a folder is opened), answering the folder chosen as an item list whose
// path SHGetPathFromIDListA gives in the Windows form. The callback hears
// BFFM_INITIALIZED (it may then send BFFM_SETSELECTION with a path, or
// change the caption) and BFFM_SELCHANGED. In non-interactive mode it
// answers Cancel (null) at once and logs it.
#pragma once

#include "platform/win32/user/user_types.h"
#include "platform/win32/user/messages.h"

#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_DONTGOBELOWDOMAIN 0x0002
#define BIF_STATUSTEXT 0x0004
#define BIF_RETURNFSANCESTORS 0x0008

#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_SETSTATUSTEXTA (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTIONA (WM_USER + 102)

// The browser's controls.
#define kBrowserTitle 0x3742
#define kBrowserStatus 0x3743
#define kBrowserTree 0x3741

// An item list: one item holding a folder's path, ended by an empty item.
struct SHITEMID {
  USHORT cb;
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
typedef ITEMIDLIST *LPITEMIDLIST;
typedef const ITEMIDLIST *LPCITEMIDLIST;

typedef int(CALLBACK *BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

struct BROWSEINFOA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;  // null: every drive
  LPSTR pszDisplayName;    // MAX_PATH: the chosen folder's name
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};

// ---- SHBrowseForFolderA ----
// The chosen folder (free it with ILFree), or null on Cancel.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA *lpbi);
// ---- SHGetPathFromIDListA ----
// The folder's path (MAX_PATH bytes); FALSE for an item list that holds none.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath);
// ---- ILFree ----
void ILFree(LPITEMIDLIST pidl);
