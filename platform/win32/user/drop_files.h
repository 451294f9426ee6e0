// Files dropped on a window. A window says it takes them with the
// WS_EX_ACCEPTFILES style; a drop reaches it as WM_DROPFILES, whose wParam is
// a block of global memory in the shell's layout: a 20-byte header (the
// offset of the names, the drop point, whether it fell on the non-client
// area, whether the names are wide) followed by the names, each ended by a
// NUL, the list by a second NUL. The receiver reads the names and frees the
// block.
#pragma once

#include "platform/win32/user/user_types.h"

typedef HANDLE HDROP;

// The block's header, as the shell lays it out.
struct DROPFILES {
  DWORD pFiles;  // offset of the first name from the block's start
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};

// ---- DragAcceptFiles ----
// Sets or clears the window's WS_EX_ACCEPTFILES style.
void DragAcceptFiles(HWND hWnd, BOOL fAccept);
// ---- DragQueryFileA ----
// With iFile 0xFFFFFFFF the number of names; with no buffer the length of
// name iFile; else copies at most cch - 1 characters of it, NUL-ended, and
// answers how many were copied. 0 for a name that does not exist or a block
// that is not a drop.
UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
// ---- DragQueryPoint ----
// The drop point, in the client coordinates of the window dropped on; TRUE
// when it fell in the client area.
BOOL DragQueryPoint(HDROP hDrop, LPPOINT lppt);
// ---- DragFinish ----
void DragFinish(HDROP hDrop);

// The shell's side of a drop, as a display back end delivers one: finds the
// window under the screen point, goes up to the first that accepts files,
// and posts it WM_DROPFILES with a block of the names in the ANSI set (the
// point in its client coordinates). Answers the window, or null when no
// window there takes files (nothing is posted then).
HWND DeliverFileDrop(POINT screen, const char *const *names, int count);
