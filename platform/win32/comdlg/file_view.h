// The file dialog's file view: a "SHELLDLL_DefView" window filled by a
// "SysListView32" list in list mode (id 1) with a folder picture (0) and a
// file picture (1) for its items, which passes the list's
// notifications on to the dialog and gives the list the focus it is given;
// and the dialog's tool bar with its one command, up one folder.
#pragma once

#include "platform/win32/user/user_types.h"

#define WC_FILEVIEWA "SHELLDLL_DefView"

// The view at the rectangle (dialog client pixels), made as control `id`.
HWND CreateFileView(HWND dialog, int id, const RECT &rect);
// The list inside a view.
HWND FileViewList(HWND view);
// The tool bar at the rectangle, made as control `id`.
HWND CreateFileDialogToolbar(HWND dialog, int id, const RECT &rect);
