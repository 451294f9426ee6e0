// Accelerator tables: keys and the commands they stand for, made from ACCEL
// records or loaded from a module's RT_ACCELERATOR resource, and read back
// with CopyAcceleratorTableA. TranslateAcceleratorA turns a key message that
// matches an entry into the entry's command.
#pragma once

#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/user_types.h"

struct HACCEL__;
typedef HACCEL__ *HACCEL;

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
typedef ACCEL *LPACCEL;

// ---- CreateAcceleratorTableA ----
HACCEL CreateAcceleratorTableA(LPACCEL paccel, int cAccel);
// ---- DestroyAcceleratorTable ----
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// ---- CopyAcceleratorTableA ----
// Copies at most cAccelEntries entries and answers how many; with a null
// destination answers the table's size.
int CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
// ---- LoadAcceleratorsA ----
// Reads the resource's 8-byte entries (flags, key, command, padding) up to
// the one whose flags carry 0x80. A resource without that end fails with
// ERROR_INVALID_DATA.
HACCEL LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName);
// The reader under it: a table from `size` bytes of 8-byte entries up to the
// one flagged last; null with ERROR_INVALID_DATA when that flag never comes.
HACCEL LoadAcceleratorTemplate(const void *table, size_t size);

// ---- TranslateAcceleratorA ----
// A WM_KEYDOWN or WM_SYSKEYDOWN matches FVIRTKEY entries by key with exactly
// the Shift, Ctrl and Alt states the entry names; a WM_CHAR or WM_SYSCHAR
// matches the other entries by character (Alt must match too). When the
// command is an item of the window's menu bar (or system menu) the window
// first gets WM_INITMENU for that menu (not while it is minimised or
// something holds the capture), and a greyed or disabled item sends
// nothing; otherwise WM_COMMAND (code 1) or WM_SYSCOMMAND is sent. TRUE
// when the message matched an entry, so the caller neither translates nor
// dispatches it.
int TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);
