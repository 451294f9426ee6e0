// The progress bar control: a sunken box filled from the left, in blocks
// (or smoothly with PBS_SMOOTH), as its position moves through its range.
#pragma once

#include "platform/win32/user/messages.h"
#include "platform/win32/user/user_types.h"

#define PROGRESS_CLASSA "msctls_progress32"

#define PBS_SMOOTH 0x01

#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)

struct PBRANGE {
  int iLow;
  int iHigh;
};

// The answers (Windows' own): the range starts 0 to 100, the position 0 and
// the step 10.
// - PBM_SETRANGE (0, MAKELPARAM(low, high), 16-bit each): the old range as
//   MAKELONG(low, high); PBM_SETRANGE32 (low, high) the same with 32-bit
//   values. The position is kept inside the new range.
// - PBM_SETPOS, PBM_DELTAPOS: the old position; the new one is kept inside
//   the range.
// - PBM_SETSTEP: the old step. PBM_STEPIT: the old position; moving past
//   the high end starts again from the low end.
// - PBM_GETRANGE (wParam TRUE for low, PBRANGE * or null): the low or high
//   end. PBM_GETPOS: the position.

// Registers the class; InitCommonControls calls it.
void RegisterProgressBarClass();
