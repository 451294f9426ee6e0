// Scroll sizes in device units, the scroll bars and scrolling.
#include "platform/mfc/scroll_view.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/scrolling.h"
#include "platform/win32/user/window_geometry.h"

namespace {

// A size in a mapping mode as screen pixels (both positive).
CSize ToDevice(int mapMode, SIZE size) {
  // A memory DC made from null matches the screen, so the conversion works before the view has a
  // window.
  HDC dc = ::CreateCompatibleDC(nullptr);
  ::SetMapMode(dc, mapMode);
  // Converting the origin along with the far corner lets the subtraction cancel any origin offset.
  // The metric modes count y upwards, so the second y comes out negative and abs makes it a
  // height.
  POINT points[2] = {{0, 0}, {size.cx, size.cy}};
  ::LPtoDP(dc, points, 2);
  ::DeleteDC(dc);
  return CSize(std::abs(points[1].x - points[0].x), std::abs(points[1].y - points[0].y));
}

}  // namespace

IMPLEMENT_DYNAMIC(CScrollView, CView)

const SIZE CScrollView::sizeDefault{0, 0};

// The scroll messages are mapped raw, so OnScroll receives the whole wParam and takes the request
// from its low word.
BEGIN_MESSAGE_MAP(CScrollView, CView)
  ON_WM_SIZE()
  ON_MESSAGE(WM_HSCROLL, OnHScroll)
  ON_MESSAGE(WM_VSCROLL, OnVScroll)
END_MESSAGE_MAP()

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE &sizePage, const SIZE &sizeLine) {
  m_nMapMode = nMapMode;
  // Kept unconverted for GetTotalSize, because turning pixels back into logical units would round.
  m_totalLog = CSize(sizeTotal.cx, sizeTotal.cy);
  m_totalDev = ToDevice(nMapMode, sizeTotal);
  m_pageDev = ToDevice(nMapMode, sizePage);
  m_lineDev = ToDevice(nMapMode, sizeLine);
  // The zero test comes after conversion, so a step too small to fill one pixel gets the default
  // too. A total of 1000 gives a page of 100 and then a line of 10, hence the page is settled
  // before the line.
  if (m_pageDev.cx == 0) m_pageDev.cx = m_totalDev.cx / 10;
  if (m_pageDev.cy == 0) m_pageDev.cy = m_totalDev.cy / 10;
  // At least one pixel, so that an arrow click moves: a total of 50 gives a page of 5, and 5 / 10
  // would be 0.
  if (m_lineDev.cx == 0) m_lineDev.cx = std::max<LONG>(1, m_pageDev.cx / 10);
  if (m_lineDev.cy == 0) m_lineDev.cy = std::max<LONG>(1, m_pageDev.cy / 10);
  // Without a window there are no bars to set; the sizes wait here until OnSize calls UpdateBars.
  if (m_hWnd) UpdateBars();
}

void CScrollView::GetDeviceScrollSizes(int &nMapMode, SIZE &sizeTotal, SIZE &sizePage, SIZE &sizeLine) const {
  nMapMode = m_nMapMode;
  sizeTotal = m_totalDev;
  sizePage = m_pageDev;
  sizeLine = m_lineDev;
}

// The scroll bars themselves hold the position. No member mirrors it, so nothing can drift from
// what the bars show.
CPoint CScrollView::GetDeviceScrollPosition() const {
  return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

CPoint CScrollView::GetScrollPosition() const {
  CPoint device = GetDeviceScrollPosition();
  // In MM_TEXT one unit is one pixel, so no conversion is needed.
  if (m_nMapMode == MM_TEXT) return device;
  HDC dc = ::CreateCompatibleDC(nullptr);
  ::SetMapMode(dc, m_nMapMode);
  POINT p = device;
  ::DPtoLP(dc, &p, 1);
  ::DeleteDC(dc);
  return CPoint(p.x, p.y);
}

void CScrollView::ScrollToPosition(POINT pt) {
  if (m_nMapMode != MM_TEXT) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::SetMapMode(dc, m_nMapMode);
    ::LPtoDP(dc, &pt, 1);
    ::DeleteDC(dc);
    pt.y = std::abs(pt.y);  // the metric modes count y upwards
  }
  ScrollToDevicePosition(pt);
}

void CScrollView::ScrollToDevicePosition(POINT device) {
  const CPoint old = GetDeviceScrollPosition();
  ::SetScrollPos(m_hWnd, SB_HORZ, device.x, TRUE);
  ::SetScrollPos(m_hWnd, SB_VERT, device.y, TRUE);
  // Read back because the system clips a position to the bar's range. Moving the picture by the
  // distance asked for, not the distance gained, would tear it away from the bars.
  const CPoint now = GetDeviceScrollPosition();
  if (now.x != old.x || now.y != old.y) ::ScrollWindow(m_hWnd, old.x - now.x, old.y - now.y, nullptr, nullptr);
}

void CScrollView::UpdateBars() {
  const LONG extent[2] = {m_totalDev.cx, m_totalDev.cy};
  // SB_HORZ is 0 and SB_VERT is 1, so the bar also serves as the index into extent and page.
  for (int bar : {SB_HORZ, SB_VERT}) {
    // Showing a bar shrinks the client area (and sizes the view again):
    // each bar takes the page the client area has now.
    RECT client;
    GetClientRect(&client);
    const LONG page[2] = {client.right, client.bottom};
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // The position is left out of the mask, so a resize keeps the place scrolled to unless the new
    // range forces it back.
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    // The maximum is inclusive: an extent of 1000 gives 0..999, and with a page of 400 the last
    // position is 600.
    info.nMax = std::max<int>(0, extent[bar] - 1);
    info.nPage = UINT(std::max<LONG>(0, page[bar]));
    ::SetScrollInfo(m_hWnd, bar, &info, TRUE);
  }
}

void CScrollView::OnSize(UINT, int, int) {
  Default();
  UpdateBars();
}

LRESULT CScrollView::OnHScroll(WPARAM wParam, LPARAM) { return OnScroll(SB_HORZ, wParam); }
LRESULT CScrollView::OnVScroll(WPARAM wParam, LPARAM) { return OnScroll(SB_VERT, wParam); }

LRESULT CScrollView::OnScroll(int bar, WPARAM wParam) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  // SIF_ALL includes nTrackPos, the full 32-bit thumb position; the message itself carries just 16
  // bits of it.
  info.fMask = SIF_ALL;
  ::GetScrollInfo(m_hWnd, bar, &info);
  const int line = bar == SB_HORZ ? m_lineDev.cx : m_lineDev.cy;
  const int pageStep = bar == SB_HORZ ? m_pageDev.cx : m_pageDev.cy;
  int pos = info.nPos;
  switch (LOWORD(wParam)) {
    // The left and right requests share their values with up and down, so these cases serve both
    // bars.
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= pageStep; break;
    case SB_PAGEDOWN: pos += pageStep; break;
    case SB_TOP: pos = info.nMin; break;
    case SB_BOTTOM: pos = info.nMax; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = info.nTrackPos; break;
    // Requests with no movement of their own, such as the end of scrolling, stop here.
    default: return 0;
  }
  // The last position that still fills the page: 999 - 400 + 1 = 600. When the page exceeds the
  // range it falls back to nMin, which keeps the bounds of clamp in order.
  const int last = std::max<int>(info.nMin, info.nMax - int(info.nPage) + 1);
  pos = std::clamp(pos, info.nMin, last);
  // Starting from both current positions leaves the other axis where it is.
  CPoint device = GetDeviceScrollPosition();
  (bar == SB_HORZ ? device.x : device.y) = pos;
  ScrollToDevicePosition(device);
  return 0;
}

void CScrollView::OnPrepareDC(CDC *pDC) {
  pDC->SetMapMode(m_nMapMode);
  const CPoint device = GetDeviceScrollPosition();
  // At position (30, 50) the origin moves to (-30, -50), so the document's pixel (30, 50) lands in
  // the window's top-left corner.
  pDC->SetViewportOrg(-device.x, -device.y);
  CView::OnPrepareDC(pDC);
}
