// Accelerator tables: keys and the commands they stand for, made from ACCEL
// records or loaded from a module's RT_ACCELERATOR resource, and read back
// with CopyAcceleratorTableA. Translating keys into commands comes with the
// menu work of the window layer.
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
