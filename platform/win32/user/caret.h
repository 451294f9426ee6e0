// The caret: one for the window thread, owned by a window, solid, grey or
// the picture of a bitmap, placed in its owner's client coordinates and shown
// when its hide count is 0 (a new caret starts hidden, as on Windows). It is
// never drawn into a backing surface, so it cannot leave marks behind when
// its owner repaints; whoever shows the surface draws it over the picture
// (DrawCaretOn) while it blinks on. Destroying the owner destroys the caret.
#pragma once

#include <optional>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/user_types.h"

// ---- CreateCaret ----
// hBitmap NULL: a solid caret; (HBITMAP)1: a grey one; otherwise the bitmap
// gives the caret's picture and size. A width or height of 0 takes the
// border's (SM_CXBORDER, SM_CYBORDER). Any earlier caret goes.
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
// ---- DestroyCaret ----
BOOL DestroyCaret();
// ---- HideCaret ----
// NULL or the owner; hides are counted.
BOOL HideCaret(HWND hWnd);
// ---- ShowCaret ----
// Undoes one HideCaret; FALSE when there is no caret for the window or it
// is not hidden.
BOOL ShowCaret(HWND hWnd);
// ---- SetCaretPos ----
BOOL SetCaretPos(int X, int Y);
// ---- GetCaretPos ----
BOOL GetCaretPos(LPPOINT lpPoint);
// ---- SetCaretBlinkTime ----
BOOL SetCaretBlinkTime(UINT uMSeconds);
// ---- GetCaretBlinkTime ----
UINT GetCaretBlinkTime();

// Whether a display shows the caret over `topLevel` now: it is shown, its
// owner has the focus and lies in that window's tree, and the blink is in
// its on phase (every creation, show and move starts that phase afresh, so
// the caret stays in sight while a person types).
bool CaretLitIn(HWND topLevel);
// The clock's time at which the blink next changes phase; nothing while no
// caret could be lit (none, hidden, its owner without the focus) or it does
// not blink (a blink time of INFINITE or 0).
std::optional<ULONGLONG> NextCaretBlink();

// Draws the caret, when shown and owned by `hwnd` or a window inside it, in
// its "on" phase (inverted pixels) over a picture of `hwnd` cut from its
// top-level window's surface at `corner`.
void DrawCaretOn(Surface &picture, HWND hwnd, POINT corner);
// For DestroyWindow.
void ForgetCaretOwner(HWND hwnd);
