// The progress bar's state and drawing. Its state lives in a record made at
// WM_NCCREATE and freed at WM_NCDESTROY, found through the window's extra
// bytes.
#include "platform/win32/comctl/progress_bar.h"

#include <algorithm>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

struct Progress {
  int low = 0, high = 100, position = 0, step = 10;
};

// Null until WM_NCCREATE stores a record, because Windows zeroes the extra bytes of a new window.
Progress *StateOf(HWND hwnd) { return reinterpret_cast<Progress *>(GetWindowLongPtrA(hwnd, 0)); }

void Draw(HWND hwnd, const Progress &p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &r, face);
  DeleteObject(face);
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  // Leaves the one-pixel edge and a pixel of face colour around the bar.
  InflateRect(&r, -2, -2);
  const int width = r.right - r.left, range = p.high - p.low;
  // An empty or reversed range draws just the face and edge, which also keeps the division below
  // from dividing by zero.
  if (width > 0 && range > 0) {
    // The product is taken in 64 bits since width times position can exceed an int. With width
    // 196, range 0 to 100 and position 25, filled is 49.
    const int filled = int(int64_t(width) * (p.position - p.low) / range);
    HBRUSH bar = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    if (GetWindowLongPtrA(hwnd, GWL_STYLE) & PBS_SMOOTH) {
      RECT done{r.left, r.top, r.left + filled, r.bottom};
      FillRect(dc, &done, bar);
    } else {
      // Blocks two thirds as wide as the bar is high, a pixel apart; a
      // block shows once the position reaches into it.
      const int block = std::max<int>(2, (r.bottom - r.top) * 2 / 3);
      // With a bar 18 high, block is 12 and x advances by 13; filled at 30 gives blocks at offsets
      // 0, 13 and 26, the last running past 30 but cut at the right edge.
      for (int x = r.left; x < r.left + filled; x += block + 1) {
        RECT one{x, r.top, std::min<int>(x + block, r.right), r.bottom};
        FillRect(dc, &one, bar);
      }
    }
    DeleteObject(bar);
  }
  EndPaint(hwnd, &ps);
}

// Keeps the position inside the range; answers the old position.
LRESULT MoveTo(HWND hwnd, Progress &p, int position) {
  const int old = p.position;
  // SetRange stores its bounds unordered, and std::clamp needs the lower one first.
  p.position = std::clamp(position, std::min(p.low, p.high), std::max(p.low, p.high));
  if (p.position != old) InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

LRESULT SetRange(HWND hwnd, Progress &p, int low, int high) {
  // MAKELONG keeps the low 16 bits of each bound, so wider ranges come back truncated.
  const LRESULT old = MAKELONG(p.low, p.high);
  p.low = low;
  p.high = high;
  MoveTo(hwnd, p, p.position);
  // MoveTo repaints only if the position changed, yet the filled share depends on the range too.
  InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

LRESULT CALLBACK ProgressProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Progress *p = StateOf(hwnd);
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new Progress));
      break;
    case WM_NCDESTROY:
      delete p;
      SetWindowLongPtrA(hwnd, 0, 0);
      break;
  }
  // WM_NCCREATE also leaves here, as p was read before the record was stored. After WM_NCDESTROY p
  // still holds the freed address, so no case below may handle that message.
  if (!p) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: Draw(hwnd, *p); return 0;
    // Draw fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return TRUE;
    case PBM_SETRANGE: return SetRange(hwnd, *p, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32: return SetRange(hwnd, *p, int(wParam), int(lParam));
    case PBM_SETPOS: return MoveTo(hwnd, *p, int(wParam));
    case PBM_DELTAPOS: return MoveTo(hwnd, *p, p->position + int(wParam));
    case PBM_SETSTEP: {
      const int old = p->step;
      p->step = int(wParam);
      return old;
    }
    case PBM_STEPIT: {
      int next = p->position + p->step;
      // Overshoot wraps round: in 0 to 100, position 95 with step 10 gives 105, then 5. Landing
      // exactly on high stays there.
      if (next > p->high) next = p->low + (next - p->high);
      return MoveTo(hwnd, *p, next);
    }
    case PBM_GETRANGE:
      if (auto *range = reinterpret_cast<PBRANGE *>(lParam)) *range = PBRANGE{p->low, p->high};
      return wParam ? p->low : p->high;
    case PBM_GETPOS: return p->position;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterProgressBarClass() {
  WNDCLASSA cls{};
  // The fill scales with the client size, so a resize must repaint everything.
  cls.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
  cls.lpfnWndProc = ProgressProcedure;
  cls.cbWndExtra = sizeof(LONG_PTR);
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = PROGRESS_CLASSA;
  RegisterClassA(&cls);
}
