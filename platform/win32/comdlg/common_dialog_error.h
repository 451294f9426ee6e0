// The extended error of the common dialogs: why the last common dialog of
// this thread failed, 0 when it was cancelled or succeeded.
#pragma once

#include "platform/win32/types.h"

#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_NOHOOK 0x000B

// ---- CommDlgExtendedError ----
DWORD CommDlgExtendedError();

// Records the answer of the next CommDlgExtendedError; a failing dialog
// answers FALSE, which this returns for convenience.
BOOL CommonDialogFails(DWORD error);
void ClearCommonDialogError();
