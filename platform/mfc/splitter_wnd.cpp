// The static splitter's layout, drawing and bar dragging.
#include "platform/mfc/splitter_wnd.h"

#include <algorithm>

#include "platform/mfc/view.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
END_MESSAGE_MAP()

namespace {

// True when time is advanced by hand, as in tests. TrackBar then plays queued drivers where it
// would otherwise wait for a user.
bool SplitterUnderManualClock() { return dynamic_cast<const ManualClock *>(&CurrentClock()) != nullptr; }

// Where track `index` starts along its direction.
int SplitterTrackStart(const std::vector<int> &currents, int index) {
  int at = 0;
  // Each earlier track counts with the bar behind it: sizes 100 and 200 put track 1 at 106 and
  // track 2 at 312. The bar after track k therefore begins at the start of track k + 1 less the
  // bar's width.
  for (int k = 0; k < index; ++k) at += currents[size_t(k)] + CSplitterWnd::kSplitterBar;
  return at;
}

HBRUSH SplitterHalftoneBrush() {
  // Made on first use and shared by all splitters from then on, so callers must not delete it.
  static HBRUSH brush = [] {
    static const WORD bits[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, bits);
    HBRUSH made = CreatePatternBrush(pattern);
    // The brush keeps its own copy of the pattern, so the bitmap can go.
    DeleteObject(pattern);
    return made;
  }();
  return brush;
}

}  // namespace

BOOL CSplitterWnd::CreateStatic(CWnd *pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
  // IdFromRowCol counts 16 ids to a row; a seventeenth column in row 0 would have the id of row 1,
  // column 0.
  if (nRows < 1 || nCols < 1 || nRows > 16 || nCols > 16) return FALSE;
  m_rows.assign(size_t(nRows), Track{});
  m_cols.assign(size_t(nCols), Track{});
  // With WS_CLIPCHILDREN, painting the bars leaves the panes untouched. The window starts empty,
  // and the panes get their places when it is sized.
  return CWnd::Create(AfxDefaultWndClass(), nullptr, dwStyle | WS_CHILD | WS_CLIPCHILDREN, RECT{0, 0, 0, 0},
                      pParentWnd, nID);
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass *pViewClass, SIZE sizeInit, CCreateContext *pContext) {
  if (row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount() || !pViewClass || GetPane(row, col))
    return FALSE;
  // The ideal belongs to the whole column and row, so the pane made last in a column decides its
  // width.
  m_cols[size_t(col)].ideal = sizeInit.cx;
  m_rows[size_t(row)].ideal = sizeInit.cy;
  CObject *made = pViewClass->CreateObject();
  auto *pane = dynamic_cast<CWnd *>(made);
  if (!pane) {
    delete made;
    return FALSE;
  }
  const DWORD style = WS_CHILD | WS_VISIBLE;
  auto *view = dynamic_cast<CView *>(pane);
  const bool isView = view != nullptr;
  // A view gets its creation context and picks its own window class; a plain window has no use for
  // the context and is given the default class.
  const BOOL created =
      isView ? view->Create(nullptr, nullptr, style, RECT{0, 0, 0, 0}, this, UINT(IdFromRowCol(row, col)), pContext)
             : pane->Create(AfxDefaultWndClass(), nullptr, style, RECT{0, 0, 0, 0}, this, UINT(IdFromRowCol(row, col)));
  if (!created) {
    // A view deletes itself when its window fails; any other object is ours.
    if (!isView) delete pane;
    return FALSE;
  }
  // Views are left out because they delete themselves; listing them would delete them twice.
  if (!isView) m_ownedPanes.push_back(pane);
  RecalcLayout();
  return TRUE;
}

CSplitterWnd::~CSplitterWnd() {
  for (CWnd *pane : m_ownedPanes) {
    // This matters when the object goes without PostNcDestroy having emptied the list: a pane's
    // window has to go before its object.
    if (pane->GetSafeHwnd()) pane->DestroyWindow();
    delete pane;
  }
}

void CSplitterWnd::PostNcDestroy() {
  for (CWnd *pane : m_ownedPanes) delete pane;  // their windows went before this one
  // Emptied so that the destructor does not delete the same panes again.
  m_ownedPanes.clear();
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
  if (col < 0 || col >= GetColumnCount()) return;
  m_cols[size_t(col)].ideal = cxIdeal;
  m_cols[size_t(col)].min = cxMin;
}

void CSplitterWnd::GetColumnInfo(int col, int &cxCur, int &cxMin) const {
  // Cleared first, so an index out of range gives zeros and not the caller's old values.
  cxCur = cxMin = 0;
  if (col < 0 || col >= GetColumnCount()) return;
  // The size from the last layout, which can differ from the ideal when the column is collapsed,
  // cut short or the last one.
  cxCur = m_cols[size_t(col)].current;
  cxMin = m_cols[size_t(col)].min;
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
  if (row < 0 || row >= GetRowCount()) return;
  m_rows[size_t(row)].ideal = cyIdeal;
  m_rows[size_t(row)].min = cyMin;
}

void CSplitterWnd::GetRowInfo(int row, int &cyCur, int &cyMin) const {
  cyCur = cyMin = 0;
  if (row < 0 || row >= GetRowCount()) return;
  cyCur = m_rows[size_t(row)].current;
  cyMin = m_rows[size_t(row)].min;
}

CWnd *CSplitterWnd::GetPane(int row, int col) const {
  // Panes are found by their child id and not through stored pointers, so a pane whose window is
  // gone simply yields null.
  HWND pane = m_hWnd ? ::GetDlgItem(m_hWnd, IdFromRowCol(row, col)) : nullptr;
  return pane ? CWnd::FromHandle(pane) : nullptr;
}

void CSplitterWnd::ShareOut(std::vector<Track> &tracks, int room) {
  // Two tracks in 406 pixels share 406 - 6 = 400. A window too small for its bars leaves 0, never
  // a negative size.
  int left = std::max(0, room - int(tracks.size() - 1) * kSplitterBar);
  for (size_t k = 0; k < tracks.size(); ++k) {
    Track &t = tracks[k];
    // The last track takes the rest and its own ideal is ignored. Before it, an ideal of 30 with a
    // least size of 50 gives 0, and an ideal of 100 with 80 left gives 80.
    if (k + 1 == tracks.size())
      t.current = left;
    else
      t.current = t.ideal < t.min || t.ideal <= 0 ? 0 : std::min(t.ideal, left);
    left -= t.current;
  }
}

void CSplitterWnd::RecalcLayout() {
  // CreateView and callers may ask for a layout at any time; without a window there is nothing to
  // measure.
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  ShareOut(m_cols, client.Width());
  ShareOut(m_rows, client.Height());
  int y = 0;
  for (int row = 0; row < GetRowCount(); ++row) {
    int x = 0;
    const int height = m_rows[size_t(row)].current;
    for (int col = 0; col < GetColumnCount(); ++col) {
      const int width = m_cols[size_t(col)].current;
      // A cell with no pane yet keeps its room empty.
      if (CWnd *pane = GetPane(row, col)) pane->MoveWindow(x, y, width, height);
      // The bar's width is added even after a collapsed column, so its bar stays visible and can
      // be grabbed.
      x += width + kSplitterBar;
    }
    y += height + kSplitterBar;
  }
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CSplitterWnd::OnSize(UINT, int, int) { RecalcLayout(); }

void CSplitterWnd::OnPaint() {
  PAINTSTRUCT ps;
  // BeginPaint also marks the area as painted; without it the window would keep receiving paint
  // messages.
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  CRect client;
  GetClientRect(&client);
  std::vector<int> cols, rows;
  for (const Track &t : m_cols) cols.push_back(t.current);
  for (const Track &t : m_rows) rows.push_back(t.current);
  // One bar fewer than columns, since none follows the last.
  for (int k = 0; k + 1 < GetColumnCount(); ++k) {
    const int x = SplitterTrackStart(cols, k + 1) - kSplitterBar;
    RECT bar{x, 0, x + kSplitterBar, client.bottom};
    ::FillRect(dc, &bar, ::GetSysColorBrush(COLOR_BTNFACE));
    ::DrawEdge(dc, &bar, EDGE_RAISED, BF_LEFT | BF_RIGHT);
  }
  // Drawn after the column bars, so row bars run across them where the two meet.
  for (int k = 0; k + 1 < GetRowCount(); ++k) {
    const int y = SplitterTrackStart(rows, k + 1) - kSplitterBar;
    RECT bar{0, y, client.right, y + kSplitterBar};
    ::FillRect(dc, &bar, ::GetSysColorBrush(COLOR_BTNFACE));
    ::DrawEdge(dc, &bar, EDGE_RAISED, BF_TOP | BF_BOTTOM);
  }
  ::EndPaint(m_hWnd, &ps);
}

int CSplitterWnd::ColumnBarAt(CPoint point) const {
  std::vector<int> cols;
  for (const Track &t : m_cols) cols.push_back(t.current);
  for (int k = 0; k + 1 < GetColumnCount(); ++k) {
    const int x = SplitterTrackStart(cols, k + 1) - kSplitterBar;
    // The right end is exclusive: a bar at 100 answers for x from 100 to 105, and 106 belongs to
    // the next pane.
    if (point.x >= x && point.x < x + kSplitterBar) return k;
  }
  return -1;
}

int CSplitterWnd::RowBarAt(CPoint point) const {
  std::vector<int> rows;
  for (const Track &t : m_rows) rows.push_back(t.current);
  for (int k = 0; k + 1 < GetRowCount(); ++k) {
    const int y = SplitterTrackStart(rows, k + 1) - kSplitterBar;
    if (point.y >= y && point.y < y + kSplitterBar) return k;
  }
  return -1;
}

LRESULT CSplitterWnd::OnSetCursorMessage(WPARAM wParam, LPARAM lParam) {
  // Child windows pass this message up to their parent, so wParam is checked to make sure the
  // pointer is over the splitter itself.
  if (reinterpret_cast<HWND>(wParam) == m_hWnd && LOWORD(lParam) == HTCLIENT) {
    // The message carries no position, so the pointer is asked for it.
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    if (ColumnBarAt(point) >= 0) {
      ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
      // TRUE ends the handling; going on to Default would put the class's cursor back.
      return TRUE;
    }
    if (RowBarAt(point) >= 0) {
      ::SetCursor(::LoadCursorA(nullptr, IDC_SIZENS));
      return TRUE;
    }
  }
  return Default();
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point) {
  // Columns are tried first, here and for the cursor, so at a crossing the shape shown matches the
  // bar that is dragged.
  const int col = ColumnBarAt(point);
  if (col >= 0) return TrackBar(true, col, point);
  const int row = RowBarAt(point);
  if (row >= 0) TrackBar(false, row, point);
}

void CSplitterWnd::TrackBar(bool column, int index, CPoint start) {
  if (IsNonInteractiveMode()) return;
  ModalLoopScope scope("splitter bar");
  std::vector<int> currents;
  for (const Track &t : column ? m_cols : m_rows) currents.push_back(t.current);
  CRect client;
  GetClientRect(&client);
  const int length = column ? client.Width() : client.Height();
  const int origin = SplitterTrackStart(currents, index + 1) - kSplitterBar;  // the bar's first pixel
  const int trackStart = SplitterTrackStart(currents, index);
  // Where the inverted bar is currently drawn; it must follow each invert so that the next one
  // removes the right one.
  int at = origin;
  ::SetCapture(m_hWnd);
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ oldBrush = ::SelectObject(dc, SplitterHalftoneBrush());
  // Inverting the same place twice restores the pixels, so the moving bar needs no saved
  // background, but the calls must come in pairs.
  auto invert = [&](int where) {
    if (column)
      ::PatBlt(dc, where, 0, kSplitterBar, client.Height(), PATINVERT);
    else
      ::PatBlt(dc, 0, where, client.Width(), kSplitterBar, PATINVERT);
  };
  invert(at);
  bool cancelled = false;
  for (;;) {
    MSG msg;
    // With a manual clock no input arrives by itself, and GetMessageA would wait for ever on an
    // empty queue. One driver runs, then the queue is looked at again.
    if (SplitterUnderManualClock() && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && RunNextModalDriver(m_hWnd))
      continue;
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // The quit message was taken from the queue here, so it is posted again for the outer loop
      // to end as well.
      PostQuitMessage(int(msg.wParam));
      cancelled = true;
      break;
    }
    // Another window took the capture, so the drag is over. The message in hand is still
    // delivered, as it has already left the queue.
    if (::GetCapture() != m_hWnd) {
      DispatchMessageA(&msg);
      cancelled = true;
      break;
    }
    // The release sets no new position; the bar stays where the last mouse move put it.
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      cancelled = true;
      break;
    }
    if (msg.message == WM_MOUSEMOVE) {
      // The message holds screen coordinates from when it was posted, which are turned into the
      // client coordinates start uses.
      CPoint now(msg.pt.x, msg.pt.y);
      ScreenToClient(&now);
      const int moved = (column ? now.x - start.x : now.y - start.y);
      // The bar may go from the start of its own track to the window's far edge, over later tracks
      // too: 0 to 400 for the first column in 406 pixels. The inner max keeps the bounds in order
      // when the window is narrower than that.
      const int next = std::clamp(origin + moved, trackStart, std::max(trackStart, length - kSplitterBar));
      if (next != at) {
        invert(at);
        at = next;
        invert(at);
      }
    } else if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST) {
      // Paint, timer and key messages still reach their windows during the drag, while other mouse
      // messages are dropped.
      DispatchMessageA(&msg);
    }
  }
  // All ways out of the loop pass here with the bar drawn once, so this last invert takes it off.
  invert(at);
  ::SelectObject(dc, oldBrush);
  ::ReleaseDC(m_hWnd, dc);
  // When the capture went to another window, releasing it here would take it away from that one.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (cancelled || at == origin) return;
  Track &track = (column ? m_cols : m_rows)[size_t(index)];
  // The new size is kept as the ideal, so later layouts, such as after a resize, preserve the
  // user's choice.
  track.ideal = at - trackStart;
  // A track dragged below its least size collapses; its bar stays to drag it out again.
  if (track.ideal < track.min) track.ideal = 0;
  RecalcLayout();
}
