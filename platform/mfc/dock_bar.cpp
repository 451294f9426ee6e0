// Dock bars, floating frames, and the frame's docking calls.
#include "platform/mfc/dock_bar.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/resource_handle.h"
#include "platform/win32/comctl/tooltip.h"
#include "platform/win32/user/non_client.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"

// Holds control bars in rows on dock bars along a frame's sides, or in small floating frames that
// contain a dock bar of their own. To move a bar, the frame takes it out of its old dock bar, puts
// it into the new one, lays itself out again and then places the bars. The order of m_rows and
// each slot's wanted offset are the only stored layout; sizes are measured anew each time, so a
// hidden bar takes no room but keeps its slot. A bar's m_pDockBar has to agree with the rows that
// hold it.
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
  ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// The order matters: a bar docked without a given side goes to the first one here that it allows
// and that exists.
constexpr UINT kDockBarIds[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT,
                                AFX_IDW_DOCKBAR_RIGHT};

DWORD DockBarAlignment(UINT nID) {
  switch (nID) {
    case AFX_IDW_DOCKBAR_TOP: return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_BOTTOM: return CBRS_ALIGN_BOTTOM;
    case AFX_IDW_DOCKBAR_LEFT: return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT: return CBRS_ALIGN_RIGHT;
    // Zero matches no style mask, so an unknown id never counts as an allowed side.
    default: return 0;
  }
}

// The bar's border flags for a side: the edge facing the client area.
DWORD DockBorderFor(DWORD alignment) {
  switch (alignment) {
    case CBRS_ALIGN_TOP: return CBRS_BORDER_BOTTOM;
    case CBRS_ALIGN_BOTTOM: return CBRS_BORDER_TOP;
    case CBRS_ALIGN_LEFT: return CBRS_BORDER_RIGHT;
    case CBRS_ALIGN_RIGHT: return CBRS_BORDER_LEFT;
    default: return 0;
  }
}

}  // namespace

// Decided by the dock bar that holds the bar, so a bar that was never docked is not floating.
BOOL CControlBar::IsFloating() const { return m_pDockBar && m_pDockBar->m_bFloating; }

BOOL CDockBar::Create(CWnd *pParentWnd, DWORD dwStyle, UINT nID) {
  // Keeps the side for IsHorz, which every measurement and placement depends on. The window starts
  // empty and gets its size from the frame's layout.
  m_dwStyle = dwStyle & CBRS_ALL;
  return CWnd::Create(AfxDefaultWndClass(), nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                      RECT{0, 0, 0, 0}, pParentWnd, nID);
}

CSize CDockBar::BarSize(CControlBar *pBar) const {
  // A hidden or windowless bar measures nothing; the layout methods rely on this to pass over it.
  if (!pBar->GetSafeHwnd() || !(pBar->GetStyle() & WS_VISIBLE)) return CSize(0, 0);
  return pBar->CalcFixedLayout(FALSE, IsHorz());
}

// The thickest visible bar decides; a row whose bars are all hidden yields 0.
int CDockBar::RowThickness(const std::vector<Slot> &row) const {
  int thickness = 0;
  for (const Slot &slot : row) {
    const CSize size = BarSize(slot.bar);
    thickness = std::max<int>(thickness, IsHorz() ? size.cy : size.cx);
  }
  return thickness;
}

// The bar must already be out of its former dock bar, since nothing here removes it. Example for a
// top dock bar with two rows 26 thick: a rectangle at client top 30 passes row 0, which ends at
// 26, and lands in row 1, which ends at 52. At 60 it passes both and opens a new row at the end.
void CDockBar::DockControlBar(CControlBar *pBar, LPCRECT lpRect) {
  Slot slot{pBar, 0};
  size_t rowIndex = m_rows.size();
  if (lpRect) {
    CRect client(*lpRect);
    ScreenToClient(&client);
    const int across = IsHorz() ? client.top : client.left;
    slot.along = std::max(0, int(IsHorz() ? client.left : client.top));
    int start = 0;
    for (size_t k = 0; k < m_rows.size(); ++k) {
      const int thickness = RowThickness(m_rows[k]);
      // Hidden rows have no extent to hit, but they stay in the list for when their bars are shown
      // again.
      if (thickness == 0) continue;
      // Passing a row means across is at least the next start, so this holds only for a negative
      // offset, a rectangle beginning outside the dock bar before its first visible row.
      if (across < start) {  // before this row: a new row here
        rowIndex = k;
        m_rows.insert(m_rows.begin() + long(k), std::vector<Slot>{});
        break;
      }
      if (across < start + thickness) {
        rowIndex = k;
        break;
      }
      start += thickness;
    }
  }
  // Reached with no rectangle, or with one beyond the last row.
  if (rowIndex == m_rows.size()) m_rows.emplace_back();
  // Taken only now, because inserting into m_rows may move the rows and leave an earlier reference
  // dangling.
  std::vector<Slot> &row = m_rows[rowIndex];
  // Keeps the row sorted by wanted offset, with equal offsets in order of arrival. LayOutBars
  // walks from left to right and needs this order.
  auto at = std::find_if(row.begin(), row.end(), [&](const Slot &s) { return s.along > slot.along; });
  row.insert(at, slot);
  // The bar becomes this dock bar's child and lies along its side.
  const DWORD alignment = m_bFloating ? CBRS_ALIGN_TOP : (m_dwStyle & CBRS_ALIGN_ANY);
  // The old side and border bits go first, or a bar moved from left to top would carry both sides.
  DWORD style = pBar->GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_BORDER_ANY | CBRS_FLOATING);
  style |= alignment | DockBorderFor(alignment) | (m_bFloating ? CBRS_FLOATING : 0);
  pBar->SetBarStyle(style);
  ::SetParent(pBar->GetSafeHwnd(), m_hWnd);
  pBar->m_pDockBar = this;
}

BOOL CDockBar::RemoveControlBar(CControlBar *pBar) {
  for (auto row = m_rows.begin(); row != m_rows.end(); ++row) {
    auto it = std::find_if(row->begin(), row->end(), [&](const Slot &s) { return s.bar == pBar; });
    if (it == row->end()) continue;
    row->erase(it);
    // Erasing invalidates the loop's iterator, which is fine only because the method returns right
    // after. It also means no empty row stays behind.
    if (row->empty()) m_rows.erase(row);
    if (pBar->m_pDockBar == this) pBar->m_pDockBar = nullptr;
    return TRUE;
  }
  return FALSE;
}

std::vector<CControlBar *> CDockBar::DockedBars() const {
  std::vector<CControlBar *> bars;
  for (const auto &row : m_rows)
    for (const Slot &slot : row) bars.push_back(slot.bar);
  return bars;
}

void CDockBar::PostNcDestroy() {
  // The bars' windows went with this one; the bar objects stay their owners'.
  for (CControlBar *bar : DockedBars())
    if (bar->m_pDockBar == this) bar->m_pDockBar = nullptr;
  m_rows.clear();
  // Must be the last statement. A floating frame's dock bar is a member of that frame, so its flag
  // stays FALSE and it is not deleted here.
  if (m_bAutoDelete) delete this;
}

// Hidden bars count too, so a floating frame whose bars are merely hidden is not taken for empty.
int CDockBar::GetDockedCount() const {
  int count = 0;
  for (const auto &row : m_rows) count += int(row.size());
  return count;
}

// Along a row, each bar starts at its wanted offset or at the end of the one before, whichever is
// further. Bars 100 and 80 long that ask for 0 and 50 end at 180; if the second asks for 150, the
// row ends at 230 with a gap.
CSize CDockBar::CalcFixedLayout(BOOL, BOOL) {
  int thickness = 0, length = 0;
  for (const auto &row : m_rows) {
    thickness += RowThickness(row);
    int end = 0;
    for (const Slot &slot : row) {
      const CSize size = BarSize(slot.bar);
      const int extent = IsHorz() ? size.cx : size.cy;
      if (extent) end = std::max(end, slot.along) + extent;
    }
    length = std::max(length, end);
  }
  // A floating dock bar is as long as its bars; a docked one spans its side.
  if (!m_bFloating) length = 32767;
  return IsHorz() ? CSize(length, thickness) : CSize(thickness, length);
}

void CDockBar::LayOutBars() {
  int across = 0;
  for (const auto &row : m_rows) {
    const int thickness = RowThickness(row);
    int along = 0;
    for (const Slot &slot : row) {
      const CSize size = BarSize(slot.bar);
      if (size.cx == 0 && size.cy == 0) continue;
      // The same rule as in CalcFixedLayout, so a floating frame sized by that method has room for
      // the bars placed here.
      along = std::max(along, slot.along);
      if (IsHorz())
        slot.bar->MoveWindow(along, across, size.cx, size.cy);
      else
        slot.bar->MoveWindow(across, along, size.cx, size.cy);
      along += IsHorz() ? size.cx : size.cy;
    }
    across += thickness;
  }
}

void CDockBar::OnSize(UINT, int, int) { LayOutBars(); }

void CDockBar::OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler) {
  for (const auto &row : m_rows)
    for (const Slot &slot : row)
      if (slot.bar->GetSafeHwnd() && (slot.bar->GetStyle() & WS_VISIBLE))
        slot.bar->OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
}

IMPLEMENT_DYNAMIC(CMiniDockFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CFrameWnd)
  ON_WM_CLOSE()
  AFX_ON_VOID(WM_EXITSIZEMOVE, OnExitSizeMove)
END_MESSAGE_MAP()

BOOL CMiniDockFrameWnd::Create(CFrameWnd *pDockSite, CPoint point) {
  // Set before the window is created, so that PostNcDestroy can already reach the dock site if
  // creation fails.
  m_pDockSite = pDockSite;
  // A provisional size; RecalcLayout fits the frame once it has a bar.
  const RECT start{point.x, point.y, point.x + 10, point.y + 10};
  if (!CFrameWnd::Create(AfxDefaultWndClass(), nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, start,
                         pDockSite, nullptr, WS_EX_TOOLWINDOW))
    return FALSE;
  if (m_wndDockBar.Create(this, CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_FLOAT)) return TRUE;
  DestroyWindow();  // a floating frame without its bar ends as a failed creation does
  return FALSE;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL bNotify) {
  // A layout can be asked for before the dock bar has its window, and then there is nothing to
  // measure.
  if (m_wndDockBar.GetSafeHwnd()) {
    const CSize inside = m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
    RECT outer{0, 0, inside.cx, inside.cy};
    ::AdjustWindowRectEx(&outer, GetStyle(), FALSE, DWORD(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)));
    CRect now;
    GetWindowRect(&now);
    // Resizes only on a difference, so a frame that already fits causes no further size messages.
    if (now.Width() != outer.right - outer.left || now.Height() != outer.bottom - outer.top)
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  CFrameWnd::RecalcLayout(bNotify);
}

// Closing hides instead of destroying: the bars keep their slots, and ShowControlBar can bring
// them back in the same place.
void CMiniDockFrameWnd::OnClose() {
  for (CControlBar *bar : m_wndDockBar.DockedBars())
    if (m_pDockSite) m_pDockSite->ShowControlBar(bar, FALSE, FALSE);
  ShowWindow(SW_HIDE);
}

void CMiniDockFrameWnd::PostNcDestroy() {
  // Has to come before the base call, after which this object may no longer exist. Otherwise the
  // dock site would keep a dangling pointer.
  if (m_pDockSite) m_pDockSite->ForgetFloatingFrame(this);
  CFrameWnd::PostNcDestroy();
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
  for (UINT id : kDockBarIds) {
    const DWORD alignment = DockBarAlignment(id);
    // Sides that already have a dock bar are skipped, so later calls can add sides.
    if (!(dwDockStyle & alignment) || GetDockBar(id)) continue;
    auto *dock = new CDockBar;
    if (!dock->Create(this, alignment, id)) {
      delete dock;
      continue;
    }
    // Set only after creation succeeded, so that the failure path above remains the sole place
    // deleting a dock bar that has no window.
    dock->m_bAutoDelete = TRUE;
  }
  RecalcLayout();
}

CDockBar *CFrameWnd::GetDockBar(UINT nDockBarID) const {
  HWND child = ::GetDlgItem(m_hWnd, int(nDockBarID));
  // Gives null when the id has no window, or when the window belongs to no CDockBar object.
  return child ? dynamic_cast<CDockBar *>(CWnd::FromHandlePermanent(child)) : nullptr;
}

void CFrameWnd::DockControlBar(CControlBar *pBar, UINT nDockBarID, LPCRECT lpRect) {
  if (!pBar || !pBar->GetSafeHwnd()) return;
  CDockBar *dock = nullptr;
  if (nDockBarID) {
    dock = GetDockBar(nDockBarID);
  } else {
    for (UINT id : kDockBarIds)
      if ((pBar->m_dwDockStyle & DockBarAlignment(id)) && (dock = GetDockBar(id))) break;
  }
  if (!dock) return;
  CDockBar *old = pBar->m_pDockBar;
  // Found before the move, while the old dock bar is still known as the bar's holder.
  CMiniDockFrameWnd *oldFloat = old && old->m_bFloating ? dynamic_cast<CMiniDockFrameWnd *>(old->GetParent()) : nullptr;
  // Done even when the bar stays on the same dock bar, so it is never listed twice and its old row
  // does not affect where the rectangle falls.
  if (old) old->RemoveControlBar(pBar);
  pBar->m_pDockSite = this;
  dock->DockControlBar(pBar, lpRect);
  // Only after the bar has a new parent: destroying the frame earlier would take the bar's window
  // with it. The frame stays while it still holds other bars.
  if (oldFloat && oldFloat->m_wndDockBar.GetDockedCount() == 0) oldFloat->DestroyWindow();
  RecalcLayout();
  // The frame's layout may leave the dock bar's size unchanged, and then no WM_SIZE arrives to
  // place the bars.
  dock->LayOutBars();
}

void CFrameWnd::FloatControlBar(CControlBar *pBar, CPoint point, DWORD) {
  if (!pBar || !pBar->GetSafeHwnd()) return;
  CDockBar *old = pBar->m_pDockBar;
  CMiniDockFrameWnd *frame = old && old->m_bFloating ? dynamic_cast<CMiniDockFrameWnd *>(old->GetParent()) : nullptr;
  if (frame) {  // already floating: only its place changes
    ::SetWindowPos(frame->GetSafeHwnd(), nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  frame = new CMiniDockFrameWnd;
  // The bar has not been touched yet, so on failure it stays where it was docked.
  if (!frame->Create(this, point)) return;  // the frame deleted itself
  m_floatingFrames.push_back(frame);
  if (old) old->RemoveControlBar(pBar);
  pBar->m_pDockSite = this;
  frame->m_wndDockBar.DockControlBar(pBar);
  CString title;
  pBar->GetWindowText(title);
  frame->SetWindowText(title);
  // The frame is sized first and the bar placed inside it after that; only then is the frame
  // shown, without taking activation.
  frame->RecalcLayout();
  frame->m_wndDockBar.LayOutBars();
  if (pBar->GetStyle() & WS_VISIBLE) frame->ShowWindow(SW_SHOWNOACTIVATE);
  RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar *pBar, BOOL bShow, BOOL) {
  if (!pBar || !pBar->GetSafeHwnd()) return;
  pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
  // A floating bar and its frame are shown and hidden together. A docked bar changes the thickness
  // of its row, so the dock site lays itself out before the bars are placed.
  if (pBar->IsFloating()) {
    CWnd *frame = pBar->m_pDockBar->GetParent();
    if (auto *mini = dynamic_cast<CMiniDockFrameWnd *>(frame)) mini->RecalcLayout();
    frame->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
  } else if (pBar->m_pDockBar) {
    RecalcLayout();
    pBar->m_pDockBar->LayOutBars();
  } else {
    RecalcLayout();
  }
}

void CFrameWnd::ForgetFloatingFrame(CMiniDockFrameWnd *pFrame) {
  m_floatingFrames.erase(std::remove(m_floatingFrames.begin(), m_floatingFrames.end(), pFrame), m_floatingFrames.end());
}

// Floating bars live in windows of their own, so they are updated from this list, with this frame
// as the command target.
void CFrameWnd::UpdateFloatingBars(BOOL bDisableIfNoHndler) {
  for (CMiniDockFrameWnd *frame : m_floatingFrames)
    if (frame->GetStyle() & WS_VISIBLE) frame->m_wndDockBar.OnUpdateCmdUI(this, bDisableIfNoHndler);
}

void CFrameWnd::OnToolTipText(UINT nID, NMHDR *pNMHDR, LRESULT *pResult) {
  auto *ask = reinterpret_cast<TOOLTIPTEXTA *>(pNMHDR);
  CString full;
  // Without an id or a string the tip text is left as it came, and the result is still set to 0.
  if (nID && full.LoadString(nID)) {
    const int newline = full.Find('\n');
    // The tip is the part after the newline: "Open a file\nOpen" shows "Open", and a string with
    // no newline gives an empty tip.
    const CString tip = newline < 0 ? CString() : full.Mid(newline + 1);
    // Cuts the tip to the fixed buffer and leaves room for the terminating zero.
    const int length = std::min<int>(tip.GetLength(), int(sizeof ask->szText) - 1);
    memcpy(ask->szText, static_cast<LPCSTR>(tip), size_t(length));
    ask->szText[length] = '\0';
  }
  if (pResult) *pResult = 0;
}
