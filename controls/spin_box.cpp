// The spin box window class and the drawing of spin buttons.
#include "controls/spin_box.h"

#include <algorithm>

#include "foundation/window_class_registration.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Runs a small two-button window that acts like a scroll bar, and draws such button pairs for
// other controls too. A window's whole state is one word of flag bits in its extra bytes: the
// message handlers change the bits, repaint the affected half and notify the parent, and painting
// hands the word to DrawSpinButtons. A press sets its button's bit, captures the mouse and starts
// the delay timer, whose tick starts the repeat timer. Release, WM_CANCELMODE and WM_DESTROY all
// go through StopSpinPress.
constexpr uint16_t kSpinPressBits = kSpinPointerOutside | kSpinUpperPressed | kSpinLowerPressed;

uint16_t SpinStateOf(HWND hwnd) { return static_cast<uint16_t>(GetWindowLongPtrA(hwnd, 0)); }
void SetSpinState(HWND hwnd, uint16_t state) { SetWindowLongPtrA(hwnd, 0, state); }

RECT SpinHalf(HWND hwnd, bool lower) {
  RECT client;
  GetClientRect(hwnd, &client);
  const int mid = client.bottom / 2;
  // Both halves contain the middle row, where the dividing line is drawn. In a client 21 high mid
  // is 10: the upper half covers rows 0 to 10, the lower rows 10 to 20.
  return lower ? RECT{0, mid, client.right, client.bottom} : RECT{0, 0, client.right, mid + 1};
}

void RepaintSpinHalf(HWND hwnd, bool lower) {
  const RECT half = SpinHalf(hwnd, lower);
  InvalidateRect(hwnd, &half, FALSE);
  // Paints at once, so that a press is visible before the parent's handler runs.
  UpdateWindow(hwnd);
}

void NotifySpinParent(HWND hwnd, bool lower) {
  // lParam carries the spin window's handle, as a scroll bar control's would, so a parent with
  // several can tell them apart. The call returns only when the parent has handled the step.
  SendMessageA(GetParent(hwnd), WM_VSCROLL, lower ? SB_LINEDOWN : SB_LINEUP, reinterpret_cast<LPARAM>(hwnd));
}

void StopSpinPress(HWND hwnd) {
  KillTimer(hwnd, kSpinDelayTimer);
  KillTimer(hwnd, kSpinRepeatTimer);
  // Another window may have taken the capture meanwhile; it must keep it.
  if (GetCapture() == hwnd) ReleaseCapture();
}

void OnSpinButtonDown(HWND hwnd, LPARAM lParam) {
  RECT client;
  GetClientRect(hwnd, &client);
  const bool lower = GET_Y_LPARAM(lParam) > client.bottom / 2;  // the middle row is the upper button's
  uint16_t state = SpinStateOf(hwnd) & ~kSpinPressBits;
  SetSpinState(hwnd, state | (lower ? kSpinLowerPressed : kSpinUpperPressed));
  RepaintSpinHalf(hwnd, lower);
  NotifySpinParent(hwnd, lower);
  // With the capture, moves and the release arrive even when the pointer has left the window.
  SetCapture(hwnd);
  SetTimer(hwnd, kSpinDelayTimer, kSpinDelay, nullptr);
}

void OnSpinMouseMove(HWND hwnd, LPARAM lParam) {
  const uint16_t state = SpinStateOf(hwnd);
  if (!(state & (kSpinUpperPressed | kSpinLowerPressed))) return;
  const bool lower = (state & kSpinLowerPressed) != 0;
  const RECT half = SpinHalf(hwnd, lower);
  // The signed macros matter here: under capture, coordinates left of or above the window are
  // negative.
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const uint16_t moved = PtInRect(&half, at) ? state & ~kSpinPointerOutside : state | kSpinPointerOutside;
  // Only crossing the edge of the pressed half changes the look, so other moves cost no repaint.
  if (moved == state) return;
  SetSpinState(hwnd, moved);
  RepaintSpinHalf(hwnd, lower);
}

void OnSpinButtonUp(HWND hwnd) {
  StopSpinPress(hwnd);
  const uint16_t state = SpinStateOf(hwnd);
  SetSpinState(hwnd, state & ~kSpinPressBits);
  // If the pointer was outside, the button was already redrawn raised when it left.
  if ((state & (kSpinUpperPressed | kSpinLowerPressed)) && !(state & kSpinPointerOutside))
    RepaintSpinHalf(hwnd, (state & kSpinLowerPressed) != 0);
}

void PaintSpinBox(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  DrawSpinButtons(dc, client, SpinStateOf(hwnd), false);
  EndPaint(hwnd, &paint);
}

// The pens and brushes for one drawing, made from the current system colours. It owns them, so
// none may still be selected in a device context when it is destroyed.
struct SpinPalette {
  HPEN face, text, shadow, highlight, frame;
  HBRUSH textBrush, faceBrush, shadowBrush;
  SpinPalette()
      : face(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE))),
        text(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT))),
        shadow(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW))),
        highlight(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT))),
        frame(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME))),
        textBrush(CreateSolidBrush(GetSysColor(COLOR_BTNTEXT))),
        faceBrush(CreateSolidBrush(GetSysColor(COLOR_BTNFACE))),
        shadowBrush(CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW))) {}
  ~SpinPalette() {
    for (HGDIOBJ object : {HGDIOBJ(face), HGDIOBJ(text), HGDIOBJ(shadow), HGDIOBJ(highlight), HGDIOBJ(frame),
                           HGDIOBJ(textBrush), HGDIOBJ(faceBrush), HGDIOBJ(shadowBrush)})
      DeleteObject(object);
  }
  // A copy would delete the same handles a second time.
  SpinPalette(const SpinPalette &) = delete;
  SpinPalette &operator=(const SpinPalette &) = delete;
};

void SpinLine(HDC dc, HPEN pen, std::initializer_list<POINT> points) {
  SelectObject(dc, pen);
  Polyline(dc, points.begin(), static_cast<int>(points.size()));
}

// Draws the edges of one button just inside the given corners. A pressed button gets only a shadow
// at the left and top; a raised one gets shadow at the right and bottom and highlight at the left
// and top.
void DrawSpinBevel(HDC dc, const SpinPalette &palette, int x1, int y1, int x2, int y2, bool pressed) {
  if (pressed) {
    SpinLine(dc, palette.shadow, {{x1 + 1, y2 - 1}, {x1 + 1, y1 + 1}, {x2, y1 + 1}});
    return;
  }
  SpinLine(dc, palette.shadow, {{x1 + 1, y2 - 1}, {x2 - 1, y2 - 1}, {x2 - 1, y1}});
  SpinLine(dc, palette.highlight, {{x1 + 1, y2 - 2}, {x1 + 1, y1 + 1}, {x2 - 1, y1 + 1}});
}

}  // namespace

// Takes the tightest of the width and the two halves' free heights, then damps it so that arrows
// grow more slowly than their buttons. For 17 by 21 all three limits are 7; equalling `up` makes
// it 6, and the excess over 2 is halved, giving 4. For 60 by 60 the limit is 26, which becomes 14
// and then 13 through the last step.
int SpinArrowSize(int width, int height) {
  const int mid = height / 2, up = mid - 3, down = height - mid - 4;
  int d = std::min({(width - 3) / 2, up, down});
  if (d == up) d -= 1;
  if (d > 2) d -= (d - 2) / 2;
  if (d > 10) d -= (d - 10) / 3;
  return d;
}

void DrawSpinButtons(HDC dc, const RECT &area, uint16_t state, bool bordered) {
  if (area.right <= area.left || area.bottom <= area.top) return;
  // Declared before the drawing starts and destroyed after RestoreDC has deselected its objects,
  // because GDI does not delete a pen or brush that is still selected.
  SpinPalette palette;
  const int saved = SaveDC(dc);
  // A bordered area is widened by one column to the left, so the bevels and arrows are measured
  // from the edit's frame line.
  const int left = bordered ? area.left - 1 : area.left, top = area.top;
  const int w = area.right - left, h = area.bottom - area.top;
  if (bordered) {
    FillRect(dc, &area, palette.faceBrush);
    SpinLine(dc, palette.frame,
             {{area.left, top}, {area.right - 1, top}, {area.right - 1, area.bottom - 1}, {area.left - 1, area.bottom - 1}});
  } else {
    SelectObject(dc, palette.frame);
    SelectObject(dc, palette.faceBrush);
    Rectangle(dc, left, top, left + w, top + h);
  }
  SpinLine(dc, palette.frame, {{left + 1, top + h / 2}, {left + w, top + h / 2}});
  const bool outside = (state & kSpinPointerOutside) != 0;
  // A held button whose pointer has slid off is drawn raised, matching the pause in its repeats.
  const bool upperPressed = (state & kSpinUpperPressed) && !outside, lowerPressed = (state & kSpinLowerPressed) && !outside;
  DrawSpinBevel(dc, palette, left, top, left + w - 1, top + h / 2, upperPressed);
  DrawSpinBevel(dc, palette, left, top + h / 2, left + w - 1, top + h - 1, lowerPressed);

  const int d = SpinArrowSize(w, h), mid = h / 2, up = mid - 3, down = h - mid - 4, x0 = (w - 5) / 2;
  const bool disabled = (state & kSpinDisabled) != 0;
  SelectObject(dc, disabled ? palette.shadow : palette.text);
  SelectObject(dc, disabled ? palette.shadowBrush : palette.textBrush);
  SetPolyFillMode(dc, WINDING);
  const int pu = upperPressed ? 1 : 0, pl = lowerPressed ? 1 : 0;
  // The apex of the arrow, moved one pixel right and down while pressed. With w 17, h 21 and d 4
  // the upper apex lies at column 8, row 3, and the base at row 6, spanning columns 5 to 11.
  const POINT upper{left + x0 + 2 + pu, top + (up - d) / 2 + 2 + pu};
  const POINT lower{left + x0 + 2 + pl, top + h + pl - (down - d) / 2 - 3};
  const POINT upperArrow[] = {upper, {upper.x - (d - 1), upper.y + d - 1}, {upper.x + (d - 1), upper.y + d - 1}};
  const POINT lowerArrow[] = {lower, {lower.x - (d - 1), lower.y - (d - 1)}, {lower.x + (d - 1), lower.y - (d - 1)}};
  Polygon(dc, upperArrow, 3);
  Polygon(dc, lowerArrow, 3);
  RestoreDC(dc, saved);
}

LRESULT CALLBACK SbWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: SetSpinState(hwnd, 0); return 0;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick clicks arrives as a double click; it
    // has to count as a press or it would be lost.
    case WM_LBUTTONDBLCLK: OnSpinButtonDown(hwnd, lParam); return 0;
    case WM_TIMER:
      if (wParam == kSpinDelayTimer) {
        // The delay timer serves once; its tick also falls through to the notification below, so
        // the first repeat comes with the switch.
        KillTimer(hwnd, kSpinDelayTimer);
        SetTimer(hwnd, kSpinRepeatTimer, kSpinRepeat, nullptr);
      }
      if (wParam == kSpinDelayTimer || wParam == kSpinRepeatTimer) {
        const uint16_t state = SpinStateOf(hwnd);
        // KillTimer does not remove a WM_TIMER already queued, so the press bits are checked
        // before the parent is told.
        if ((state & (kSpinUpperPressed | kSpinLowerPressed)) && !(state & kSpinPointerOutside))
          NotifySpinParent(hwnd, (state & kSpinLowerPressed) != 0);
      }
      return 0;
    case WM_MOUSEMOVE: OnSpinMouseMove(hwnd, lParam); return 0;
    case WM_LBUTTONUP: OnSpinButtonUp(hwnd); return 0;
    case WM_CANCELMODE:
      SetSpinState(hwnd, SpinStateOf(hwnd) & ~kSpinPressBits);
      StopSpinPress(hwnd);
      return 0;
    case WM_ENABLE:
      SetSpinState(hwnd, wParam ? SpinStateOf(hwnd) & ~kSpinDisabled : SpinStateOf(hwnd) | kSpinDisabled);
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
      return 0;
    case WM_SHOWWINDOW:
      SetSpinState(hwnd, wParam ? SpinStateOf(hwnd) & ~kSpinHidden : SpinStateOf(hwnd) | kSpinHidden);
      return 0;
    // PaintSpinBox covers the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 0;
    case WM_PAINT: PaintSpinBox(hwnd); return 0;
    case WM_DESTROY: StopSpinPress(hwnd); return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

int RegisterSpinBoxClass(HINSTANCE instance) {
  WNDCLASSA windowClass{};
  // The size-redraw styles are needed because the dividing line and arrows depend on the whole
  // client size.
  windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = &SbWndProc;
  // Room for the state word that SpinStateOf and SetSpinState keep at offset 0.
  windowClass.cbWndExtra = sizeof(LONG_PTR);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNTEXT));
  windowClass.lpszClassName = kSpinBoxClassName;
  windowClass.hInstance = instance;
  RegisterWindowClassWithResources(windowClass);
  return 1;
}

BOOL CreateSpinBoxWindow(CWnd &window, DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return window.Create(kSpinBoxClassName, nullptr, style, rect, parent, id);
}
