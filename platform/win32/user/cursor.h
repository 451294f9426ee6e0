// Cursors and the pointer. A cursor is a hot spot and a size, with AND and XOR
// planes when the program made it with CreateCursor; the standard cursors
// are shared handles that LoadCursorA gives out again and again. The
// manager keeps the current cursor, the show counter, the pointer position
// (the middle of the screen at first) and the rectangle the pointer is
// confined to, which tests read back.
#pragma once

#include <vector>

#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/user_types.h"

#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZE MAKEINTRESOURCEA(32640)
#define IDC_ICON MAKEINTRESOURCEA(32641)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)

// ---- LoadCursorA ----
// With a NULL instance, one of the standard cursors above (another name
// fails with ERROR_RESOURCE_NAME_NOT_FOUND); else the image of the module's
// RT_GROUP_CURSOR nearest SM_CXCURSOR, shared like the standard ones.
// Differs from Windows: only one-bit (monochrome) cursor images are read; a
// colour image fails with ERROR_INVALID_DATA.
HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
// ---- CreateCursor ----
// The planes are nWidth by nHeight bits, each row padded to 16 bits.
HCURSOR CreateCursor(HINSTANCE hInst, int xHotSpot, int yHotSpot, int nWidth, int nHeight, const void *pvANDPlane,
                     const void *pvXORPlane);
// ---- DestroyCursor ----
// The standard cursors are shared and are not destroyed (TRUE, as Windows
// answers for shared cursors).
BOOL DestroyCursor(HCURSOR hCursor);
// ---- SetCursor ----
// Answers the previous cursor. NULL hides the cursor image.
HCURSOR SetCursor(HCURSOR hCursor);
// ---- GetCursor ----
HCURSOR GetCursor();
// ---- ShowCursor ----
// The cursor shows while the counter is 0 or more; answers the new counter.
int ShowCursor(BOOL bShow);
// ---- SetCursorPos ----
// Moves the pointer (kept inside the ClipCursor rectangle) and produces the
// mouse move a real pointer would, through the input queue.
BOOL SetCursorPos(int X, int Y);
// ---- GetCursorPos ----
BOOL GetCursorPos(LPPOINT lpPoint);
// ---- ClipCursor ----
// NULL frees the pointer to the whole screen. The rectangle is clipped to
// the screen, and the pointer moved inside it.
BOOL ClipCursor(const RECT *lpRect);
// ---- GetClipCursor ----
BOOL GetClipCursor(LPRECT lpRect);

// A cursor's hot spot and size, and its planes (empty for the standard
// cursors, whose images come with the display back end). False for a handle
// that is not a live cursor.
struct CursorShape {
  POINT hotSpot;
  SIZE size;
  std::vector<BYTE> andPlane;
  std::vector<BYTE> xorPlane;
};
bool GetCursorShape(HCURSOR cursor, CursorShape *shape);
// For the input source: moves the pointer to a screen point, kept inside the
// clip rectangle, and answers where it ended.
POINT MovePointer(POINT to);
