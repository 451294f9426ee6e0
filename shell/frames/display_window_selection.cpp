// The display window's rectangular mouse selection: the attributes it
// highlights and gives back, dragging with auto-scroll on a 50 ms timer past
// an edge, and copying the selected cells to the clipboard as text.
#include <algorithm>
#include <string>

#include "data/engine/clipboard_formats.h"
#include "foundation/error_presenter.h"
#include "foundation/res_string.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/timer.h"
#include "shell/frames/display_window.h"

namespace {

// Turns mouse points into an anchor and an end cell, and marks the rectangle between them by
// overwriting cell attributes. Button, move and release all pass through ProcessDragPoint, which
// limits the point to the window, runs the timer and hands over to ExtendSelection; timer ticks
// scroll first and then call ExtendSelection themselves. The original attributes sit in
// m_savedAttributes, so the old rectangle must be restored before a new one is saved, or the
// highlight would be saved as the original colours.
constexpr UINT_PTR kAutoScrollTimerId = 1;
constexpr UINT kAutoScrollPeriod = 50;
constexpr UINT kSelectionTooLargeString = 20513;
constexpr uint8_t kOemFontCharset = 255;
// Lets ProcessDragPoint replace the direction bits without losing kMouseSelecting.
constexpr uint32_t kAutoScrollBits = kAutoScrollLeft | kAutoScrollRight | kAutoScrollUp | kAutoScrollDown;

}  // namespace

// Orders the corners and limits them to the grid. Rows are inclusive and columns exclude c2, so
// columns may reach m_columns but rows only m_rows - 1. An anchor at row 5, column 10 with an end
// at row 2, column 3 covers rows 2 to 5 and columns 3 to 9.
CellRect CDisplayWindow::Clamped(const CellRect &rectangle) const {
  CellRect out;
  out.r1 = std::clamp(std::min(rectangle.r1, rectangle.r2), 0, std::max(m_rows - 1, 0));
  out.r2 = std::clamp(std::max(rectangle.r1, rectangle.r2), 0, std::max(m_rows - 1, 0));
  out.c1 = std::clamp(std::min(rectangle.c1, rectangle.c2), 0, m_columns);
  out.c2 = std::clamp(std::max(rectangle.c1, rectangle.c2), 0, m_columns);
  return out;
}

// The corners come in drag order; users pass them through Clamped. The result means something only
// while HasSelection is true.
CellRect CDisplayWindow::SelectionRect() const { return {m_anchorRow, m_anchorColumn, m_endRow, m_endColumn}; }

// Each operation walks the rectangle's cells: rows r1..r2, columns c1 up to
// but not including c2.
template <typename Visit>
static void ForEachDisplayCell(const CellRect &r, int32_t columns, Visit visit) {
  for (int32_t row = r.r1; row <= r.r2; ++row)
    for (int32_t column = r.c1; column < r.c2; ++column) visit(row * columns + column);
}

void CDisplayWindow::SetAttributes(const CellRect &rectangle, uint16_t attribute) {
  if (!HasBuffers()) return;
  const CellRect r = Clamped(rectangle);
  const CellAttribute cell = Resolve(attribute);
  ForEachDisplayCell(r, m_columns, [&](int32_t i) { m_attributes[i] = cell; });
  InvalidateRows(r.r1, r.r2);
}

void CDisplayWindow::SaveAttributes(const CellRect &rectangle) {
  if (!HasBuffers() || !m_savedAttributes) return;
  const CellRect r = Clamped(rectangle);
  ForEachDisplayCell(r, m_columns, [&](int32_t i) { m_savedAttributes[i] = m_attributes[i]; });
  InvalidateRows(r.r1, r.r2);
}

// Only cells saved earlier hold their real attributes, so the rectangle must be the one last given
// to SaveAttributes.
void CDisplayWindow::RestoreAttributes(const CellRect &rectangle) {
  if (!HasBuffers() || !m_savedAttributes) return;
  const CellRect r = Clamped(rectangle);
  ForEachDisplayCell(r, m_columns, [&](int32_t i) { m_attributes[i] = m_savedAttributes[i]; });
  InvalidateRows(r.r1, r.r2);
}

// Needs no saved copy, but a second toggle gives the normal pair and not the colours the cell had
// before.
void CDisplayWindow::ToggleHighlight(const CellRect &rectangle) {
  if (!HasBuffers()) return;
  const CellRect r = Clamped(rectangle);
  const CellAttribute normal = m_colors.pairs[0], selected = m_colors.pairs[1];
  ForEachDisplayCell(r, m_columns, [&](int32_t i) { m_attributes[i] = m_attributes[i] == selected ? normal : selected; });
  InvalidateRows(r.r1, r.r2);
}

void CDisplayWindow::InvalidateRows(int32_t r1, int32_t r2) {
  m_dirty = true;
  if (!m_hWnd) return;
  // Buffer rows become client pixels: with a line height of 16 and an offset of 32, row 3 spans 16
  // to 32.
  const RECT rows{0, std::min(r1, r2) * m_lineHeight - m_verticalOffset, m_usableWidth + 2,
                  (std::max(r1, r2) + 1) * m_lineHeight - m_verticalOffset};
  ::InvalidateRect(m_hWnd, &rows, FALSE);
}

// Restoring needs both the anchor and the saved array, so they are dropped only afterwards.
// Calling it without a selection is harmless.
void CDisplayWindow::ClearSelection() {
  if (HasSelection()) RestoreAttributes(SelectionRect());
  m_savedAttributes.reset();
  m_anchorRow = -1;
}

void CDisplayWindow::CopySelection() {
  if (!HasSelection() || !HasBuffers()) return;
  const CellRect r = Clamped(SelectionRect());
  std::string text;
  for (int32_t row = r.r1; row <= r.r2; ++row) {
    std::string piece(m_characters.get() + row * m_columns + r.c1, r.c2 - r.c1);
    // For a row of blanks the search returns npos, and npos + 1 is 0, so the whole piece goes and
    // an empty line remains.
    piece.erase(piece.find_last_not_of(' ') + 1);
    if (row > r.r1) text += "\r\n";
    text += piece;
  }
  // The clipboard block holds the text and its NUL.
  if (text.size() + 1 >= kDisplayCopyLimit) {
    // The selection stays, here and on the failures below, so the user can shrink it or try again.
    // The longest text accepted is 65533 bytes.
    OrvikMessageBox(m_hWnd, LoadResString(kSelectionTooLargeString), "", MB_ICONSTOP, "", 0);
    return;
  }
  ClipboardBlock block = AllocClipboardBlock(text.size() + 1);
  if (!block.data) {
    ::MessageBeep(0);
    return;
  }
  std::copy(text.begin(), text.end(), block.data);
  block.data[text.size()] = '\0';
  // Cells are copied raw, so the format must name the character set they are stored in. The block
  // is freed here only if the clipboard did not take it.
  if (!SetClipboardBlock(block, m_fontCharset == kOemFontCharset ? CF_OEMTEXT : CF_TEXT)) {
    FreeClipboardBlock(block);
    ::MessageBeep(0);
    return;
  }
  ClearSelection();
}

// ---- Dragging ----

void CDisplayWindow::OnLButtonDown(UINT, CPoint point) {
  if (!HasBuffers()) {
    Default();
    return;
  }
  // The mouse is captured so that moves and the release still arrive once the pointer leaves the
  // window.
  m_mouseState |= kMouseSelecting;
  ::SetCapture(m_hWnd);
  // ExtendSelection sets a new anchor only when there is no selection.
  ClearSelection();
  m_lastDragPoint = {-1, -1};
  ProcessDragPoint(point);
}

void CDisplayWindow::OnMouseMove(UINT, CPoint point) {
  if (m_mouseState & kMouseSelecting) ProcessDragPoint(point);
}

void CDisplayWindow::OnLButtonUp(UINT, CPoint point) {
  if (!(m_mouseState & kMouseSelecting)) return;
  // Processing the release point may start the timer, so the timer is stopped after this call.
  ProcessDragPoint(point);
  m_mouseState = 0;
  ::ReleaseCapture();
  if (m_autoScrollTimer) ::KillTimer(m_hWnd, m_autoScrollTimer);
  m_autoScrollTimer = 0;
  // A click without a drag leaves anchor and end on the same cell boundary, which must not count
  // as a selection.
  if (HasSelection() && m_anchorRow == m_endRow && m_anchorColumn == m_endColumn) ClearSelection();
}

void CDisplayWindow::ProcessDragPoint(CPoint point) {
  uint32_t bits = 0;
  CPoint inside = point;
  if (point.y < 0) {
    bits |= kAutoScrollUp;
    inside.y = 0;
  } else if (point.y >= m_visibleRows * m_lineHeight) {
    bits |= kAutoScrollDown;
    // With 10 visible rows of 16 pixels, y = 170 is past 160 and is moved to 144, the top of the
    // last visible row.
    inside.y = (m_visibleRows - 1) * m_lineHeight;
  }
  if (point.x < 0) {
    bits |= kAutoScrollLeft;
    inside.x = 0;
  } else if (point.x >= m_usableWidth) {
    bits |= kAutoScrollRight;
    inside.x = m_usableWidth - 1;
  }
  m_mouseState = (m_mouseState & ~kAutoScrollBits) | bits;
  // One timer serves all directions; it keeps running while the pointer is outside and stops when
  // it returns.
  if (bits && !m_autoScrollTimer) {
    m_autoScrollTimer = ::SetTimer(m_hWnd, kAutoScrollTimerId, kAutoScrollPeriod, nullptr);
  } else if (!bits && m_autoScrollTimer) {
    ::KillTimer(m_hWnd, m_autoScrollTimer);
    m_autoScrollTimer = 0;
  }
  // Outside the window, a coordinate that did not change keeps the end the auto-scroll reached, so
  // a sideways move does not disturb the row. The comparison needs the previous point, hence
  // before the assignment below.
  const bool keepRow = bits && m_lastDragPoint.y == point.y;
  const bool keepColumn = bits && m_lastDragPoint.x == point.x;
  m_lastDragPoint = point;
  ExtendSelection(inside, keepRow && HasSelection(), keepColumn && HasSelection());
}

void CDisplayWindow::ExtendSelection(CPoint client, bool keepRow, bool keepColumn) {
  int32_t row = keepRow ? m_endRow : (client.y + m_verticalOffset) / m_lineHeight;
  if (row < 0 || row >= m_rows) return;
  // Mode 2 takes the nearest boundary, so a character joins the selection once the pointer passes
  // its middle.
  const int32_t column = keepColumn ? m_endColumn
                                    : ColumnAtX(m_characters.get() + row * m_columns, m_columns,
                                                client.x + m_horizontalOffset, 2);
  if (!HasSelection()) {
    // The first point only fixes the anchor and makes room for the saved attributes; nothing is
    // highlighted yet.
    m_savedAttributes = std::make_unique<CellAttribute[]>(static_cast<size_t>(m_columns) * m_rows);
    m_anchorRow = m_endRow = row;
    m_anchorColumn = m_endColumn = column;
    return;
  }
  if (row == m_endRow && column == m_endColumn) return;
  RestoreAttributes(SelectionRect());
  m_endRow = row;
  m_endColumn = column;
  SaveAttributes(SelectionRect());
  // Packed as Resolve unpacks it, background in the high byte: the default selection pair gives
  // 0x0007.
  SetAttributes(SelectionRect(), static_cast<uint16_t>(m_colors.pairs[1].foreground |
                                                       (m_colors.pairs[1].background << 8)));
}

void CDisplayWindow::OnTimer(UINT_PTR id) {
  if (id != kAutoScrollTimerId || !(m_mouseState & kMouseSelecting)) return;
  // The offset at which the last row is at the bottom: 100 rows with 10 visible at 16 pixels give
  // 1440. It is 0 when everything fits.
  const int32_t lastRowOffset = std::max(m_rows - m_visibleRows, 0) * m_lineHeight;
  if ((m_mouseState & kAutoScrollUp) && m_verticalOffset > 0) {
    SetVerticalOffset(m_verticalOffset - m_lineHeight, false);
    // Follows the scroll because ExtendSelection adds the current offset to the point. Neither
    // coordinate is kept, so the end moves on to the newly shown row.
    ExtendSelection({std::clamp<int>(m_lastDragPoint.x, 0, m_usableWidth - 1), 0}, false, false);
  }
  if ((m_mouseState & kAutoScrollDown) && m_verticalOffset < lastRowOffset) {
    SetVerticalOffset(m_verticalOffset + m_lineHeight, false);
    ExtendSelection({std::clamp<int>(m_lastDragPoint.x, 0, m_usableWidth - 1), (m_visibleRows - 1) * m_lineHeight},
                    false, false);
  }
  const int32_t rowY = std::clamp<int>(m_lastDragPoint.y, 0, (m_visibleRows - 1) * m_lineHeight);
  if ((m_mouseState & kAutoScrollLeft) && m_horizontalOffset > 0) {
    SetHorizontalOffset(m_horizontalOffset - m_averageWidth);
    ExtendSelection({0, rowY}, false, false);
  }
  if (m_mouseState & kAutoScrollRight) {
    const int32_t before = m_horizontalOffset;
    SetHorizontalOffset(m_horizontalOffset + m_averageWidth);
    // An unchanged offset means the scroll had no effect, so the end stays where it is.
    if (m_horizontalOffset != before) ExtendSelection({m_usableWidth - 1, rowY}, false, false);
  }
}
