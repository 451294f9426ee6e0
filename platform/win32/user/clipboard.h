// The clipboard of the process: a map from format numbers to global memory
// blocks (platform/win32/kernel/global_memory.h), which the clipboard owns
// once they are set, opened by one window at a time, and registered format
// names numbered from 0xC000 without regard to case. Nothing is shared with
// other programs.
#pragma once

#include "platform/win32/user/user_types.h"

#define CF_TEXT 1
#define CF_OEMTEXT 7

// ---- RegisterClipboardFormatA ----
// The same number for the same name in any case; 0 for an empty name.
UINT RegisterClipboardFormatA(LPCSTR lpszFormat);
// ---- OpenClipboard ----
// FALSE while another window holds it open.
BOOL OpenClipboard(HWND hWndNewOwner);
// ---- CloseClipboard ----
BOOL CloseClipboard();
// ---- EmptyClipboard ----
// Frees every block; the opener becomes the owner. FALSE when not open.
BOOL EmptyClipboard();
// ---- SetClipboardData ----
// The clipboard takes the block (freeing one it held in that format); null when not open.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// ---- GetClipboardData ----
// The block of the format, still the clipboard's; null when not open or none.
HANDLE GetClipboardData(UINT uFormat);
// ---- IsClipboardFormatAvailable ----
BOOL IsClipboardFormatAvailable(UINT format);
