// The tracking loops behind DefWindowProcA's non-client presses, and its
// WM_SYSCOMMAND answers.
#include "platform/win32/user/nc_tracking.h"

#include <algorithm>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_record.h"

namespace {

// Turns left presses on the frame into WM_SYSCOMMAND and carries those commands out.
// DefaultNcLButtonDown maps a hit-test code to a command and sends it to the window; if it comes
// back to DefaultSysCommand, the matching move, size, scroll or menu loop runs there. Moving,
// sizing and caption buttons share RunTrackingLoop, which pumps messages itself and returns when
// the gesture is over. Other messages are dispatched meanwhile, so the window may be gone
// afterwards, and MoveOrSize and TrackButton ask IsWindow before they go on.
bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

// Moving (edge 0) or sizing by the edge a WMSZ_ value names, following the
// pointer from `start` until the button is released; Esc puts the window
// back.
void MoveOrSize(HWND hwnd, int edge, POINT start) {
  // Holding the shared_ptr keeps the record alive for the whole loop, even if a handler destroys
  // the window.
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  if (!w) return;
  // Each step starts again from this copy and the whole pointer offset, not from the last
  // placement, so a clamped edge picks up the pointer again when it comes back. Esc restores the
  // same copy.
  const RECT origin = w->rect;
  const bool sizing = edge != 0;
  // Without WS_THICKFRAME the minimum is 0, which still stops an edge from crossing the opposite
  // one.
  const LONG minWidth = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXMINTRACK) : 0;
  const LONG minHeight = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CYMINTRACK) : 0;
  SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  // For a move SWP_NOSIZE makes the size in `r` irrelevant, so a WM_MOVING handler can change the
  // position but not the size.
  auto place = [&](const RECT &r) {
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (sizing ? 0 : SWP_NOSIZE));
  };
  RunTrackingLoop(hwnd, [&](const MSG &msg) {
    // RunTrackingLoop lets no key but Esc through, so the key code needs no test here.
    if (msg.message == WM_KEYDOWN) {
      place(origin);
      return false;
    }
    // Timer ticks and the release change nothing; the loop itself ends on WM_LBUTTONUP, so the
    // last mouse move decides the final place.
    if (msg.message != WM_MOUSEMOVE) return true;
    const LONG dx = msg.pt.x - start.x, dy = msg.pt.y - start.y;
    RECT r = origin;
    if (!sizing) {
      OffsetRect(&r, dx, dy);
    } else {
      // The dragged edge stops at the minimum while the opposite edge stays put. With left 100,
      // right 300, a minimum of 112 and dx 150, left becomes min(250, 188) = 188. A corner value
      // passes one horizontal and one vertical test.
      if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
        r.left = std::min(r.left + dx, r.right - minWidth);
      if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT)
        r.right = std::max(r.right + dx, r.left + minWidth);
      if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
        r.top = std::min(r.top + dy, r.bottom - minHeight);
      if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
        r.bottom = std::max(r.bottom + dy, r.top + minHeight);
    }
    // Sent before placing, with a pointer to `r`, so that the program can adjust the rectangle
    // that is then applied.
    SendMessageA(hwnd, sizing ? WM_SIZING : WM_MOVING, static_cast<WPARAM>(edge), reinterpret_cast<LPARAM>(&r));
    // The handler may have destroyed the window, and so may the messages that placing it causes,
    // hence the two checks.
    if (IsWindow(hwnd)) place(r);
    return IsWindow(hwnd) != FALSE;
  });
  if (IsWindow(hwnd)) SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// A caption button pressed: answers whether it was released over it.
bool TrackButton(HWND hwnd, int hit) {
  bool over = true;
  RunTrackingLoop(hwnd, [&](const MSG &msg) {
    if (msg.message == WM_KEYDOWN) {
      over = false;
      return false;
    }
    // The release point goes through WM_NCHITTEST again, so a window that answers hit tests itself
    // also decides what counts as over the button.
    if (msg.message == WM_LBUTTONUP)
      over = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(msg.pt.x, msg.pt.y)) == hit;
    return true;
  });
  return over && IsWindow(hwnd);
}

}  // namespace

void RunTrackingLoop(HWND hwnd, const std::function<bool(const MSG &)> &step) {
  // With the capture, moves and the release reach this window even when the pointer has left it.
  SetCapture(hwnd);
  MSG msg;
  for (;;) {
    // No window filter: the thread's other windows go on getting their messages during the
    // gesture.
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // 0 means WM_QUIT, which this call has now taken from the queue; posting it again with its
    // exit code lets the outer message loop end too. A negative result is an error and just ends
    // the loop.
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    const bool mine = msg.hwnd == hwnd && (IsMouseMessage(msg.message) ||
                                           (msg.message == WM_TIMER && msg.wParam == kTrackingTimer));
    // Esc counts whichever window it is addressed to, since keys go to the focus window and that
    // need not be the tracked one.
    const bool escape = msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE;
    if (mine || escape) {
      if (!step(msg) || msg.message == WM_LBUTTONUP) break;
    } else {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // Either the step or a dispatched handler may have given the capture away, so this is asked
    // after each message.
    if (GetCapture() != hwnd) break;
  }
  // A capture that another window has taken meanwhile is left alone.
  if (GetCapture() == hwnd) ReleaseCapture();
}

// The low four bits of the command carry the detail: a hit-test code, or for sizing the edge. The
// HT codes of the frame run in the same order as the WMSZ_ values, so HTTOP (12) becomes 12 - 10 +
// 1 = 3, WMSZ_TOP. Hit codes without a command send nothing.
LRESULT DefaultNcLButtonDown(HWND hwnd, WPARAM hitTest, LPARAM screen) {
  const int hit = static_cast<int>(hitTest);
  WPARAM command = 0;
  if (hit == HTCAPTION) command = SC_MOVE | HTCAPTION;
  else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) command = SC_SIZE | static_cast<WPARAM>(hit - HTLEFT + WMSZ_LEFT);
  else if (hit == HTGROWBOX) command = SC_SIZE | WMSZ_BOTTOMRIGHT;
  else if (hit == HTVSCROLL) command = SC_VSCROLL | HTVSCROLL;
  else if (hit == HTHSCROLL) command = SC_HSCROLL | HTHSCROLL;
  else if (hit == HTMENU) command = SC_MOUSEMENU | HTMENU;
  else if (hit == HTSYSMENU) command = SC_MOUSEMENU | HTSYSMENU;
  else if (hit == HTCLOSE || hit == HTMINBUTTON || hit == HTMAXBUTTON) {
    // The click is tracked to its end before any command is sent, so a press released elsewhere
    // produces no WM_SYSCOMMAND.
    if (!TrackButton(hwnd, hit)) return 0;
    command = hit == HTCLOSE ? SC_CLOSE : hit == HTMINBUTTON ? SC_MINIMIZE : IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE;
    screen = 0;
  }
  if (command) SendMessageA(hwnd, WM_SYSCOMMAND, command, screen);
  return 0;
}

LRESULT DefaultNcLButtonDblClk(HWND hwnd, WPARAM hitTest) {
  if (hitTest == HTCAPTION && (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
    SendMessageA(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
  return 0;
}

LRESULT DefaultSysCommand(HWND hwnd, WPARAM command, LPARAM screen) {
  // The GET_ macros keep the sign, so points left of or above the primary monitor stay negative.
  const POINT at{GET_X_LPARAM(screen), GET_Y_LPARAM(screen)};
  // The mask drops the detail bits: SC_SIZE with WMSZ_TOP is 0xF003, which selects SC_SIZE and
  // leaves 3 as the edge.
  switch (command & 0xFFF0) {
    // The edge is a literal 0 because the low bits hold HTCAPTION, 2, which MoveOrSize would take
    // for WMSZ_RIGHT.
    case SC_MOVE: MoveOrSize(hwnd, 0, at); break;
    case SC_SIZE: MoveOrSize(hwnd, static_cast<int>(command & 0x000F), at); break;
    case SC_VSCROLL: TrackScrollBar(hwnd, SB_VERT, at); break;
    case SC_HSCROLL: TrackScrollBar(hwnd, SB_HORZ, at); break;
    case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    case SC_KEYMENU:
    case SC_MOUSEMENU:
      // A click on the caption's icon opens the system menu, as Alt+Space does.
      if ((command & 0x000F) == HTSYSMENU) RunMenuBarLoop(hwnd, SC_KEYMENU, ' ');
      else RunMenuBarLoop(hwnd, UINT(command & 0xFFF0), screen);
      break;
  }
  return 0;
}
