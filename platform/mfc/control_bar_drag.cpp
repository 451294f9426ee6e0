// A person's drag of a docked control bar: the bar follows the pointer
// under the capture (with a display, a pointer grab, so that the bar can be
// taken past the frame's edge) and lands where the button comes up.
#include <algorithm>
#include <utility>

#include "platform/mfc/control_bar.h"
#include "platform/mfc/dock_bar.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_geometry.h"

namespace {

// Runs a bar's drag as a nested message loop and turns the drop point into a dock or float call on
// the docking frame. The side table pairs a dock bar's id with the flag the bar's dock style must
// contain. The same hit test serves a floating frame at the end of its move, so both ways of
// docking follow one rule.
struct DockSide {
  UINT id;
  DWORD align;
};

// The order decides at corners, where two strips can overlap: top and bottom win over left and
// right.
constexpr DockSide kDockSides[] = {{AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP},
                                   {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM},
                                   {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT},
                                   {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT}};

// A mouse message's point on the screen.
CPoint DragPointOnScreen(const MSG &msg) {
  // The casts to short keep the sign: left of the window the low word may be 65526, which means
  // -10.
  POINT at{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
  ClientToScreen(msg.hwnd, &at);
  return CPoint(at.x, at.y);
}

}  // namespace

BOOL CControlBar::DragToDock(CPoint screenStart) {
  if (IsNonInteractiveMode() || !m_pDockSite || !::IsWindow(m_hWnd)) return FALSE;
  CRect bar;
  GetWindowRect(&bar);
  // Where in the bar it was grabbed, so that the bar keeps that offset from the pointer when
  // dropped.
  const CPoint grip(screenStart.x - bar.left, screenStart.y - bar.top);
  CPoint at = screenStart;
  bool dropped = false;
  {
    ModalLoopScope scope("drag of the control bar");
    ::SetCapture(m_hWnd);
    // Losing the capture to another window also ends the loop, and with dropped still false the
    // bar stays put.
    while (::GetCapture() == m_hWnd) {
      MSG msg;
      // WM_QUIT is posted again so that the outer message loop sees it too.
      if (!::GetMessageA(&msg, nullptr, 0, 0)) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (msg.message == WM_MOUSEMOVE) {
        at = DragPointOnScreen(msg);
      } else if (msg.message == WM_LBUTTONUP) {
        at = DragPointOnScreen(msg);
        dropped = true;
        break;
      } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        break;
      } else if (msg.message != WM_KEYUP && msg.message != WM_CHAR) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
    }
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  }
  if (!dropped || at == screenStart) return FALSE;
  // A bar at left 100 grabbed at 110 has a grip of 10; dropped at 300 it goes to 290.
  const CRect place(at.x - grip.x, at.y - grip.y, at.x - grip.x + bar.Width(), at.y - grip.y + bar.Height());
  if (const UINT dock = DockBarUnder(at))
    m_pDockSite->DockControlBar(this, dock, &place);
  else
    m_pDockSite->FloatControlBar(this, place.TopLeft());
  return TRUE;
}

UINT CControlBar::DockBarUnder(CPoint screen) const {
  if (!m_pDockSite || !m_pDockSite->GetSafeHwnd()) return 0;
  CRect client;
  m_pDockSite->GetClientRect(&client);
  m_pDockSite->ClientToScreen(&client);
  CRect bar;
  GetWindowRect(&bar);
  // The shorter side is the thickness whichever way the bar lies; at least 1 keeps the strip from
  // being empty.
  const int thickness = std::max<int>(std::min(bar.Width(), bar.Height()), 1);
  for (const DockSide &side : kDockSides) {
    CDockBar *dock = m_pDockSite->GetDockBar(side.id);
    if (!dock || !(m_dwDockStyle & side.align)) continue;
    CRect area;
    dock->GetWindowRect(&area);
    // An empty dock bar offers no area to hit, so a strip of the client area stands in: with
    // bottom 600 and thickness 28, 572 to 600.
    if (area.IsRectEmpty() || dock->GetDockedCount() == 0) {
      area = client;
      if (side.align == CBRS_ALIGN_TOP) area.bottom = area.top + thickness;
      if (side.align == CBRS_ALIGN_BOTTOM) area.top = area.bottom - thickness;
      if (side.align == CBRS_ALIGN_LEFT) area.right = area.left + thickness;
      if (side.align == CBRS_ALIGN_RIGHT) area.left = area.right - thickness;
    }
    if (area.PtInRect(screen)) return side.id;
  }
  return 0;
}

void CMiniDockFrameWnd::OnExitSizeMove() {
  const std::vector<CControlBar *> bars = m_wndDockBar.DockedBars();
  POINT pointer;
  // Only a frame holding exactly one bar docks this way.
  if (IsNonInteractiveMode() || !m_pDockSite || bars.size() != 1 || !::GetCursorPos(&pointer)) return;
  CControlBar *bar = bars.front();
  const UINT dock = bar->DockBarUnder(CPoint(pointer.x, pointer.y));
  if (!dock) return;
  CRect place;
  bar->GetWindowRect(&place);
  // Docking takes the bar out of this frame, which then goes.
  m_pDockSite->DockControlBar(bar, dock, &place);
}
