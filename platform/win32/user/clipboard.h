// The clipboard of the process: a map from format numbers to global memory
// blocks (platform/win32/kernel/global_memory.h), which the clipboard owns
// once they are set, opened by one window at a time, and registered format
// names numbered from 0xC000 without regard to case. The three text formats
// stand in for one another: a reader asking for CF_TEXT, CF_OEMTEXT or
// CF_UNICODETEXT when only another of them was set gets a block converted
// (code page 1252, code page 437, UTF-16) from the one set first. Text is
// shared with other programs through an attached display back end
// (display_backend.h): text set here is offered to them, and opening the
// clipboard takes theirs while another program owns the display's clipboard.
#pragma once

#include "platform/win32/user/user_types.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_UNICODETEXT 13
#define CF_HDROP 15

// ---- RegisterClipboardFormatA ----
// The same number for the same name in any case; 0 for an empty name.
UINT RegisterClipboardFormatA(LPCSTR lpszFormat);
// ---- RegisterWindowMessageA ----
// Registered window messages and clipboard formats share one table of names
// and numbers (from 0xC000), as on Windows.
UINT RegisterWindowMessageA(LPCSTR lpString);
// ---- GetClipboardFormatNameA ----
// The registered name of a format from 0xC000, at most cchMaxCount - 1
// characters and a NUL; answers the characters copied, 0 for a format that
// is not registered.
int GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount);
// ---- OpenClipboard ----
// FALSE while another window holds it open.
BOOL OpenClipboard(HWND hWndNewOwner);
// ---- CloseClipboard ----
BOOL CloseClipboard();
// ---- EmptyClipboard ----
// Frees every block; the opener becomes the owner. FALSE when not open.
BOOL EmptyClipboard();
// ---- GetClipboardOwner ----
// The window that last emptied the clipboard (null after an empty by no window).
HWND GetClipboardOwner();
// ---- SetClipboardData ----
// The clipboard takes the block (freeing one it held in that format); null
// when not open or the block is not a live global block.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// ---- GetClipboardData ----
// The block of the format, still the clipboard's; a text format that was not
// set is made from another text format on the first ask. Null when not open
// or none.
HANDLE GetClipboardData(UINT uFormat);
// ---- IsClipboardFormatAvailable ----
// Counts the text formats the clipboard can make, and with a display back
// end the text formats while another program owns the display's clipboard.
BOOL IsClipboardFormatAvailable(UINT format);
// ---- CountClipboardFormats ----
int CountClipboardFormats();
// ---- EnumClipboardFormats ----
// The format after `format` (0 starts): the formats set, in the order they
// were set, then the text formats that can be made. 0 at the end, and when
// the clipboard is not open.
UINT EnumClipboardFormats(UINT format);
