// The display window on the screen: painting the cells in runs of equal
// colour, fitting scroll bars and the buffer to the client area, scrolling
// by whole cells, and the Insert key that switches the editors' insert mode.
#include <algorithm>

#include "foundation/insert_mode.h"
#include "foundation/resource_library.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/scrolling.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "shell/frames/system_edit.h"
#include "script/vm/color_table.h"
#include "shell/frames/console_output_window.h"
#include "shell/frames/display_window.h"

// Turns window messages into a view of the character buffer. OnSize decides which scroll bars are
// needed, grows the buffer to fill the client area and limits both offsets. The scroll handlers
// only compute a wanted offset; SetVerticalOffset and SetHorizontalOffset limit it, move the bar
// and shift the pixels through ScrollContents, which leaves the uncovered strip to OnPaint and
// PaintCells. The offsets these methods share are kept in pixels, while bar positions count rows
// or columns, so each crossing multiplies or divides by the cell size.
BEGIN_MESSAGE_MAP(CDisplayWindow, CSystemMDIChildWnd)
  ON_WM_PAINT()
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBackground)
  ON_WM_SIZE()
  ON_MESSAGE(WM_VSCROLL, OnVerticalScroll)
  ON_MESSAGE(WM_HSCROLL, OnHorizontalScroll)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_TIMER()
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_CONTEXTMENU, OnDisplayContextMenu)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CAugmentedDisplayWindow, CDisplayWindow)
  ON_COMMAND(kEditCopyCommand, OnCopy)
  ON_UPDATE_COMMAND_UI(kEditCopyCommand, OnUpdateCopy)
END_MESSAGE_MAP()

namespace {

// The results pane's context menu: its first popup.
constexpr UINT kResultsPaneMenu = 2300;

// A bar shows while the window has its style and a range that is not empty.
bool ScrollBarShown(HWND window, DWORD style, int bar) {
  // The style bit alone does not mean a visible bar: OnSize hides one by setting its range to
  // 0..0, so the range is checked too.
  if (!(style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) return false;
  int minimum = 0, maximum = 0;
  ::GetScrollRange(window, bar, &minimum, &maximum);
  return maximum > minimum;
}

}  // namespace

// Default() ends up here. Only a window created as an MDI child takes the MDI default handling; a
// pop-up or plain child has no MDI client to work with and goes straight to the system procedure.
LRESULT CDisplayWindow::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_mdiChild) return CSystemMDIChildWnd::DefWindowProc(message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Counts are in cells: positive values move the picture down and right, negative ones up and left.
// ScrollWindow invalidates the strip it uncovers, so a following WM_PAINT draws just the new
// cells.
void CDisplayWindow::ScrollContents(int32_t rows, int32_t columns) {
  ::ScrollWindow(m_hWnd, columns * m_averageWidth, rows * m_lineHeight, nullptr, nullptr);
}

void CDisplayWindow::GetOrigin(POINT *point) { *point = {0, 0}; }

// With false, OnSize does not refit the buffer to the client area and can only enlarge it, so rows
// scrolled out of view survive a smaller window.
bool CDisplayWindow::AutoFitBuffer(int32_t, int32_t) { return false; }

// ---- Painting ----

void CDisplayWindow::OnPaint() {
  if (m_defaultPainting) {
    Default();
    return;
  }
  // The update rectangle has to be read before CPaintDC is constructed, because BeginPaint
  // validates the region and it would then come back empty.
  RECT update{};
  ::GetUpdateRect(m_hWnd, &update, FALSE);
  ::UnionRect(&m_pendingUpdate, &m_pendingUpdate, &update);
  CPaintDC dc(this);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const RECT pending = m_pendingUpdate;
  PaintCells(&dc, DisplayFont(), client, pending, m_horizontalOffset, m_verticalOffset);
  // Cleared only after PaintCells, which still reads the member when it picks the bottom line.
  m_pendingUpdate = {};
}

LRESULT CDisplayWindow::OnEraseBackground(WPARAM, LPARAM) {
  // Painting covers every pixel of the update rectangle itself.
  if (m_defaultPainting) return Default();
  // Nonzero reports the background as erased, so the system does not fill it first and the window
  // does not flicker.
  return 1;
}

void CDisplayWindow::PaintCells(CDC *dc, HFONT font, const RECT &client, const RECT &update,
                                int32_t horizontalOffset, int32_t verticalOffset) {
  const bool monochrome = dc->GetDeviceCaps(BITSPIXEL) * dc->GetDeviceCaps(PLANES) == 1;
  // Paper is the normal pair's background. It fills whatever no cell covers: right of the last
  // column and below the last row.
  const COLORREF paper = monochrome ? RGB(255, 255, 255) : ColorTableColor(m_colors.pairs[0].background);
  HBRUSH brush = ::CreateSolidBrush(paper);
  if (!HasBuffers()) {
    if (m_fill == ' ') ::FillRect(*dc, &update, brush);
    ::DeleteObject(brush);
    return;
  }
  HGDIOBJ previousFont = ::SelectObject(*dc, font);
  RECT area = update;
  TEXTMETRICA metrics{};
  ::GetTextMetrics(*dc, &metrics);
  if (metrics.tmItalic) {
    RECT strip{area.left, area.top, area.left + metrics.tmMaxCharWidth, area.bottom};
    ::FillRect(*dc, &strip, brush);
    strip = {area.right - metrics.tmMaxCharWidth, area.top, area.right, area.bottom};
    ::FillRect(*dc, &strip, brush);
  }
  // Whole lines, in the buffer's coordinates.
  int32_t top = (area.top + verticalOffset) / m_lineHeight * m_lineHeight - verticalOffset;
  int32_t bottom = (area.bottom + verticalOffset) / m_lineHeight * m_lineHeight - verticalOffset;
  if (bottom < m_pendingUpdate.bottom && bottom + m_lineHeight <= client.bottom) bottom += m_lineHeight;
  const int32_t firstRow = std::max((top + verticalOffset) / m_lineHeight, 0);
  // The line holding the bottom edge counts too, hence the + 1: with 16-pixel lines, top 0 and
  // bottom 32 give three rows. If the area lies wholly below the buffer the count is not positive,
  // the loop is skipped and the fill after it paints everything.
  const int32_t rowCount = std::min((bottom - top) / m_lineHeight + 1, m_rows - firstRow);
  ::SetBkMode(*dc, OPAQUE);
  int32_t y = firstRow * m_lineHeight - verticalOffset;
  for (int32_t row = firstRow; row < firstRow + rowCount; ++row, y += m_lineHeight) {
    const char *text = m_characters.get() + row * m_columns;
    const CellAttribute *cells = m_attributes.get() + row * m_columns;
    const int32_t first = ColumnAtX(text, m_columns, area.left + horizontalOffset, 1);
    const int32_t last = ColumnAtX(text, m_columns, area.right + horizontalOffset, 0);
    int32_t x = TextExtent(text, first) - horizontalOffset;
    // Neighbouring cells of equal attribute go out in one call. A 40-column row of 12 normal, 5
    // yellow and 23 normal cells takes three calls when all of it is painted. Each run starts at
    // the right edge of the one before, so no gap opens between them.
    for (int32_t column = first; column < last;) {
      int32_t runEnd = column + 1;
      while (runEnd < last && cells[runEnd] == cells[column]) ++runEnd;
      const int32_t right = TextExtent(text, runEnd) - horizontalOffset;
      ::SetTextColor(*dc, ColorTableColor(cells[column].foreground));
      ::SetBkColor(*dc, ColorTableColor(cells[column].background));
      const RECT box{x, y, right, y + m_lineHeight};
      ::ExtTextOut(*dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &box, text + column, runEnd - column, nullptr);
      x = right;
      column = runEnd;
    }
    if (x < area.right) {
      const RECT rest{x, y, area.right, y + m_lineHeight + 1};
      ::FillRect(*dc, &rest, brush);
    }
  }
  if (y < area.bottom) {
    const RECT below{area.left, y, area.right, area.bottom};
    ::FillRect(*dc, &below, brush);
  }
  ::SelectObject(*dc, previousFont);
  ::DeleteObject(brush);
}

// ---- Size and scrolling ----

void CDisplayWindow::OnSize(UINT type, int cx, int cy) {
  // Changing a scroll range can show or hide a bar, which resizes the client area and sends
  // WM_SIZE again from inside this method. m_inLayout drops that nested call. A minimized window
  // has no useful size and would lose its scroll position.
  if (type == SIZE_MINIMIZED || m_inLayout) return;
  m_usableWidth = std::max(cx - 2, 2);
  m_clientHeight = cy;
  if (AutoFitBuffer(cx, cy))
    ResizeBuffer((m_usableWidth - 1) / FitWidth() + 1, std::max<int32_t>(cy / m_lineHeight, 1));
  if (HasBuffers()) {
    // The given size excludes bars already on show, so their thickness is added back before
    // deciding afresh. With 25 rows of 16 pixels, a client height of 390 beside a 17-pixel
    // horizontal bar counts as 407, and 400 fits once that bar goes.
    const bool horizontalShown = ScrollBarShown(m_hWnd, GetStyle(), SB_HORZ);
    if (horizontalShown) cy += ::GetSystemMetrics(SM_CYHSCROLL);
    const bool verticalShown = ScrollBarShown(m_hWnd, GetStyle(), SB_VERT);
    if (verticalShown) cx += ::GetSystemMetrics(SM_CXVSCROLL);
    bool needHorizontal = cx < m_columns * m_averageWidth;
    if (needHorizontal) cy -= ::GetSystemMetrics(SM_CYHSCROLL);
    const bool needVertical = cy < m_rows * m_lineHeight;
    if (needVertical) {
      cx -= ::GetSystemMetrics(SM_CXVSCROLL);
      // The vertical bar takes width and can itself make the horizontal one necessary: 80 columns
      // of 8 pixels need 640, and a width of 650 less 17 leaves 633. The vertical decision needs
      // no second look, as it is already yes.
      if (!needHorizontal && cx < m_columns * m_averageWidth) {
        needHorizontal = true;
        cy -= ::GetSystemMetrics(SM_CYHSCROLL);
      }
    }
    m_usableWidth = std::max(cx - 2, 2);
    m_clientHeight = cy;
    const int32_t visibleColumns = std::max((cx - 2) / FitWidth() + 1, 1);
    m_visibleRows = std::max<int32_t>(cy / m_lineHeight, 1);
    if (m_columns < visibleColumns || m_rows < m_visibleRows)
      ResizeBuffer(std::max(m_columns, visibleColumns), std::max(m_rows, m_visibleRows));
    // ResizeBuffer may drop rows to stay within its cell limit, so the buffer can end up shorter
    // than the window.
    m_visibleRows = std::min(m_visibleRows, m_rows);
    const int32_t oldHorizontal = m_horizontalOffset, oldVertical = m_verticalOffset;
    m_inLayout = true;
    if (needHorizontal) {
      const int32_t spare = std::max(m_columns - visibleColumns, 0);
      ::SetScrollRange(m_hWnd, SB_HORZ, 0, spare, TRUE);
      // A bar that was not on show before starts at 0; otherwise the old offset is kept as far as
      // the new range allows.
      m_horizontalOffset = horizontalShown ? std::min(m_horizontalOffset, spare * m_averageWidth) : 0;
      ::SetScrollPos(m_hWnd, SB_HORZ, m_horizontalOffset / m_averageWidth, TRUE);
    } else if (horizontalShown) {
      ::SetScrollRange(m_hWnd, SB_HORZ, 0, 0, TRUE);
      m_horizontalOffset = 0;
    }
    if (needVertical) {
      const int32_t spare = std::max(m_rows - m_visibleRows, 0);
      ::SetScrollRange(m_hWnd, SB_VERT, 0, spare, TRUE);
      m_verticalOffset = verticalShown ? std::min(m_verticalOffset, spare * m_lineHeight) : 0;
      ::SetScrollPos(m_hWnd, SB_VERT, m_verticalOffset / m_lineHeight, TRUE);
    } else if (verticalShown) {
      ::SetScrollRange(m_hWnd, SB_VERT, 0, 0, TRUE);
      m_verticalOffset = 0;
    }
    ScrollContents((oldVertical - m_verticalOffset) / m_lineHeight,
                   (oldHorizontal - m_horizontalOffset) / m_averageWidth);
    m_inLayout = false;
  }
  if (m_mdiChild) Default();
}

// Limits the offset so that the last row stops at the bottom of the window: 25 rows with 10
// visible allow 15 lines, and a request for 40 ends there. Callers may therefore pass negative or
// oversized values. An unchanged offset returns early without repainting.
void CDisplayWindow::SetVerticalOffset(int32_t offset, bool repaintAll) {
  const int32_t limit = std::max(m_rows - m_visibleRows, 0) * m_lineHeight;
  offset = std::clamp(offset, 0, limit);
  if (offset == m_verticalOffset) return;
  const int32_t lines = (m_verticalOffset - offset) / m_lineHeight;
  m_verticalOffset = offset;
  ::SetScrollPos(m_hWnd, SB_VERT, offset / m_lineHeight, TRUE);
  ScrollContents(lines, 0);
  if (repaintAll) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDisplayWindow::SetHorizontalOffset(int32_t offset) {
  // Only whole columns count as fitting, and at least one. With 8-pixel columns, a usable width of
  // 638 fits 79, so 100 columns can scroll by 21.
  const int32_t fitting = std::max(m_usableWidth / m_averageWidth, 1);
  const int32_t limit = std::max(m_columns - fitting, 0) * m_averageWidth;
  offset = std::clamp(offset, 0, limit);
  if (offset == m_horizontalOffset) return;
  const int32_t columns = (m_horizontalOffset - offset) / m_averageWidth;
  m_horizontalOffset = offset;
  // Without a window the new offset is still stored; only the bar and the pixels are left alone.
  if (!m_hWnd) return;
  ::SetScrollPos(m_hWnd, SB_HORZ, offset / m_averageWidth, TRUE);
  ScrollContents(0, columns);
}

LRESULT CDisplayWindow::OnVerticalScroll(WPARAM wParam, LPARAM) {
  const int32_t line = m_lineHeight;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: SetVerticalOffset(m_verticalOffset - line, false); break;
    case SB_LINEDOWN: SetVerticalOffset(m_verticalOffset + line, false); break;
    // A page is one row less than the window shows, so one row stays in sight as context: with 10
    // visible rows, paging down from row 1 leads to row 10.
    case SB_PAGEUP: SetVerticalOffset(m_verticalOffset - (m_visibleRows - 1) * line, false); break;
    case SB_PAGEDOWN: SetVerticalOffset(m_verticalOffset + (m_visibleRows - 1) * line, false); break;
    // The thumb position is a row number in the high word. Sixteen signed bits are enough because
    // the buffer holds at most 32767 cells. The view follows the thumb during the drag, so the
    // final thumb message needs no case.
    case SB_THUMBTRACK: SetVerticalOffset(static_cast<int16_t>(HIWORD(wParam)) * line, true); break;
    default: break;
  }
  return 0;
}

LRESULT CDisplayWindow::OnHorizontalScroll(WPARAM wParam, LPARAM) {
  const int32_t column = m_averageWidth;
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: SetHorizontalOffset(m_horizontalOffset - column); break;
    case SB_LINERIGHT: SetHorizontalOffset(m_horizontalOffset + column); break;
    case SB_PAGELEFT: SetHorizontalOffset(m_horizontalOffset - 10 * column); break;
    case SB_PAGERIGHT: SetHorizontalOffset(m_horizontalOffset + 10 * column); break;
    case SB_THUMBTRACK: SetHorizontalOffset(static_cast<int16_t>(HIWORD(wParam)) * column); break;
    default: break;
  }
  return 0;
}

// ---- Keys and the context menu ----

void CDisplayWindow::OnKeyDown(UINT key, UINT, UINT) {
  // Key-downs stop here: the default handling would offer them to the frame.
  if (key == VK_INSERT) SetInsertMode(!IsInsertMode());
}

// Only the window registered as the console output gets the results pane's menu; any other display
// window falls back to the inherited handling.
LRESULT CDisplayWindow::OnDisplayContextMenu(WPARAM wParam, LPARAM lParam) {
  if (ConsoleOutputWindow() != this) return OnContextMenu(wParam, lParam);
  HMENU menu = ::LoadMenuA(ResourceModule(), MAKEINTRESOURCEA(kResultsPaneMenu));
  if (!menu) return 0;
  // TrackPopupMenu needs the popup, not the menu bar that was loaded. The coordinates are signed,
  // since a monitor left of or above the primary one has negative positions. The choice arrives as
  // WM_COMMAND at this window, and destroying the loaded menu afterwards frees the popup with it.
  if (HMENU popup = ::GetSubMenu(menu, 0))
    ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), 0,
                     m_hWnd, nullptr);
  ::DestroyMenu(menu);
  return 0;
}
