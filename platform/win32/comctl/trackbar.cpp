// The trackbar's range, thumb, drawing, keys and mouse.
#include "platform/win32/comctl/trackbar.h"

#include <algorithm>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Holds one trackbar's state between messages: WM_NCCREATE allocates it, WM_NCDESTROY frees it,
// and the window's extra bytes carry the pointer. Keys, clicks and drags change pos through
// MoveTrackbarTo and then tell the parent, while the TBM_ messages change it silently. Each change
// of pos or of the range clamps pos again, so it stays between min and max, or at min when max is
// below min.
struct TrackbarState {
  LONG min = 0, max = 100, pos = 0;
  LONG line = 1, page = 20;
  bool dragging = false;
  int grab = 0;  // where in the thumb the press fell
};

TrackbarState *TrackbarStateOf(HWND hwnd) { return reinterpret_cast<TrackbarState *>(GetWindowLongPtrA(hwnd, 0)); }

// The channel is centred on the thumb: a height of 21 gives y = 12, so it covers rows 10 to 13.
// The std::max keeps right from falling below left in a window too narrow for both margins.
RECT TrackbarChannel(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  const int y = kTrackbarThumbHeight / 2 + 2;
  return RECT{kTrackbarMargin, y - 2, std::max<int>(kTrackbarMargin, client.right - kTrackbarMargin), y + 2};
}

RECT TrackbarThumb(HWND hwnd, const TrackbarState &bar) {
  const RECT channel = TrackbarChannel(hwnd);
  // A span of at least 1 avoids a division by zero for an empty range, whose thumb then sits at
  // the left end.
  const LONG span = std::max<LONG>(1, bar.max - bar.min);
  // The product is taken in 64 bits so a wide range can't overflow it. With a channel from 8 to
  // 108 and position 25 of 0 to 100, x is 33 and the thumb covers 28 to 38.
  const int x = channel.left + int((long long)(bar.pos - bar.min) * (channel.right - channel.left) / span);
  return RECT{x - kTrackbarThumbWidth / 2, 2, x - kTrackbarThumbWidth / 2 + kTrackbarThumbWidth,
              2 + kTrackbarThumbHeight};
}

// The position under an x of the channel.
LONG TrackbarPositionAt(HWND hwnd, const TrackbarState &bar, int x) {
  const RECT channel = TrackbarChannel(hwnd);
  const int width = std::max<int>(1, channel.right - channel.left);
  const LONG span = bar.max - bar.min;
  const int along = std::clamp(x - channel.left, 0, width);
  // Adding half the width rounds to the nearest position. On a channel 100 wide with the range 0
  // to 10, 25 pixels along gives (250 + 50) / 100 = 3, and 24 pixels gives 2.
  return bar.min + LONG(((long long)along * span + width / 2) / width);
}

void NotifyTrackbar(HWND hwnd, WORD code, LONG pos = 0) {
  // The position travels in a 16-bit high word, so 70000 arrives as 4464; a parent with a larger
  // range has to ask with TBM_GETPOS.
  SendMessageA(GetParent(hwnd), WM_HSCROLL, MAKEWPARAM(code, WORD(pos)), reinterpret_cast<LPARAM>(hwnd));
}

void MoveTrackbarTo(HWND hwnd, TrackbarState &bar, LONG pos) {
  // std::clamp needs its upper bound at or above the lower one, hence the std::max for a range
  // whose max is below min.
  pos = std::clamp(pos, bar.min, std::max(bar.min, bar.max));
  if (pos == bar.pos) return;
  bar.pos = pos;
  InvalidateRect(hwnd, nullptr, TRUE);
}

void PaintTrackbar(HWND hwnd, const TrackbarState &bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  // The whole client area is filled here because WM_ERASEBKGND paints nothing.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  RECT channel = TrackbarChannel(hwnd);
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
  RECT thumb = TrackbarThumb(hwnd, bar);
  FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_SOFT);
  if (GetFocus() == hwnd) {
    RECT focus = client;
    DrawFocusRect(dc, &focus);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK TrackbarProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TrackbarState *bar = TrackbarStateOf(hwnd);
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new TrackbarState));
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    delete bar;
    // Clearing the pointer sends later messages to DefWindowProcA instead of to freed state.
    SetWindowLongPtrA(hwnd, 0, 0);
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  if (!bar) return DefWindowProcA(hwnd, message, wParam, lParam);
  // The move comes before the notices, so a parent that asks for the position in its handler gets
  // the new one. The notices go out even when the clamp left the thumb where it was.
  auto step = [&](WORD code, LONG by) {
    MoveTrackbarTo(hwnd, *bar, bar->pos + by);
    NotifyTrackbar(hwnd, code);
    NotifyTrackbar(hwnd, TB_ENDTRACK);
  };
  switch (message) {
    case WM_PAINT: PaintTrackbar(hwnd, *bar); return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    // Without this answer a dialog would use the arrow keys to move the focus between its
    // controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT: case VK_UP: step(TB_LINEUP, -bar->line); return 0;
        case VK_RIGHT: case VK_DOWN: step(TB_LINEDOWN, bar->line); return 0;
        case VK_PRIOR: step(TB_PAGEUP, -bar->page); return 0;
        case VK_NEXT: step(TB_PAGEDOWN, bar->page); return 0;
        case VK_HOME: step(TB_TOP, bar->min - bar->pos); return 0;
        case VK_END: step(TB_BOTTOM, bar->max - bar->pos); return 0;
      }
      break;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const RECT thumb = TrackbarThumb(hwnd, *bar);
      if (PtInRect(&thumb, at)) {
        bar->dragging = true;
        // The distance from the thumb's middle to the press, taken off again in each move so the
        // thumb doesn't jump under the pointer. A press at 36 on a thumb centred at 33 gives 3,
        // and a move to 46 then asks for the position at 43.
        bar->grab = at.x - (thumb.left + kTrackbarThumbWidth / 2);
        SetCapture(hwnd);
      } else if (at.x < thumb.left) {
        step(TB_PAGEUP, -bar->page);
      } else {
        step(TB_PAGEDOWN, bar->page);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (bar->dragging) {
        MoveTrackbarTo(hwnd, *bar, TrackbarPositionAt(hwnd, *bar, GET_X_LPARAM(lParam) - bar->grab));
        NotifyTrackbar(hwnd, TB_THUMBTRACK, bar->pos);
      }
      return 0;
    case WM_LBUTTONUP:
      if (bar->dragging) {
        // Cleared first, since ReleaseCapture sends WM_CAPTURECHANGED back into this procedure
        // before it returns.
        bar->dragging = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        NotifyTrackbar(hwnd, TB_THUMBPOSITION, bar->pos);
        NotifyTrackbar(hwnd, TB_ENDTRACK);
      }
      return 0;
    case WM_CAPTURECHANGED:
      bar->dragging = false;
      return 0;
    case TBM_GETPOS: return bar->pos;
    case TBM_GETRANGEMIN: return bar->min;
    case TBM_GETRANGEMAX: return bar->max;
    case TBM_SETPOS: {
      const LONG pos = std::clamp(LONG(lParam), bar->min, std::max(bar->min, bar->max));
      bar->pos = pos;
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case TBM_SETRANGE:
      // The cast to short restores the sign: a low word of 0xFFF6 means -10. Limits beyond 16 bits
      // need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
      bar->min = LONG(short(LOWORD(lParam)));
      bar->max = LONG(short(HIWORD(lParam)));
      bar->pos = std::clamp(bar->pos, bar->min, std::max(bar->min, bar->max));
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      (message == TBM_SETRANGEMIN ? bar->min : bar->max) = LONG(lParam);
      bar->pos = std::clamp(bar->pos, bar->min, std::max(bar->min, bar->max));
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETPAGESIZE: {
      const LONG old = bar->page;
      bar->page = LONG(lParam);
      return old;
    }
    case TBM_GETPAGESIZE: return bar->page;
    case TBM_SETLINESIZE: {
      const LONG old = bar->line;
      bar->line = LONG(lParam);
      return old;
    }
    case TBM_GETLINESIZE: return bar->line;
    case TBM_GETTHUMBRECT:
      if (auto *r = reinterpret_cast<RECT *>(lParam)) *r = TrackbarThumb(hwnd, *bar);
      return 0;
    case TBM_GETCHANNELRECT:
      if (auto *r = reinterpret_cast<RECT *>(lParam)) *r = TrackbarChannel(hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterTrackbarClass() {
  WNDCLASSA cls{};
  // The channel and thumb are laid out from the client width, so a change of size must redraw the
  // whole window.
  cls.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
  cls.lpfnWndProc = TrackbarProcedure;
  // Room for the state pointer that TrackbarStateOf reads at offset 0.
  cls.cbWndExtra = sizeof(LONG_PTR);
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = TRACKBAR_CLASSA;
  RegisterClassA(&cls);
}
