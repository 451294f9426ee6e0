// The memo editor's view: the display window's cell rows show the lines
// from the top line on (row r holds line top + r from its first character at
// the horizontal offset), with the selection highlighted while the window has
// the focus; the caret, scrolling in both directions, the size handler that
// grows the grid, and painting in which a tab cell fills to the next stop.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "controls/memo_edit.h"
#include "foundation/runtime_settings.h"
#include "foundation/tab_stops.h"
#include "platform/mfc/window_hooks.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/caret.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/scrolling.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/color_table.h"

namespace {

// Notification commands to the owner.
constexpr UINT kMemoCaretMoved = 2899;
// The widest horizontal offset, in average character widths.
constexpr int32_t kMemoMaxHorizontalColumns = 1024;

// The caret position last reported, shared by every editor.
int32_t lastReportedMemoLine = -1;
// -1 is not a position the caret can have, so resetting both values, as the focus handlers do,
// makes the next UpdateStatus report even an unmoved caret.
int32_t lastReportedMemoColumn = -1;

}  // namespace

// Prepares the context that wrapping and caret placement measure with. It is created on first use,
// but the font is selected on each call, as the display font may have changed since.
void CMEdit::EnsureMeasureDc() {
  if (!m_hWindowMeasureDc) {
    m_hWindowMeasureDc = ::CreateCompatibleDC(nullptr);
    // Only the first selection returns the context's original font; a later one would return the
    // display font, so its result is not kept.
    m_previousMeasureFont = ::SelectObject(m_hWindowMeasureDc, DisplayFont());
  } else {
    ::SelectObject(m_hWindowMeasureDc, DisplayFont());
  }
  SetMeasureContext(m_hWindowMeasureDc, m_usableWidth);
}

void CMEdit::ResizeBuffer(int32_t columns, int32_t rows) {
  // The grid only grows.
  CDisplayWindow::ResizeBuffer(std::max(columns, m_columns), std::max(rows, m_rows));
  // Replacing the arrays drops the old rows' values, so a rebuild of the rows must follow;
  // OnMemoSize ends with one.
  if (m_rowArraySize < m_rows + 1) {
    m_rowArraySize = m_rows + 1;
    m_rowFirst = std::make_unique<int32_t[]>(m_rowArraySize);
    m_rowOffset = std::make_unique<int32_t[]>(m_rowArraySize);
  }
}

// Gives the highlighted columns of one line as a half-open range, or false when there is nothing
// to highlight. With "abc" inside a selection that runs on to later lines, the range is 0 to 4; a
// last line with the caret at column 0 has an empty range and gives false.
bool CMEdit::SelectedColumns(int32_t lineNumber, const EdLine *line, int32_t *from, int32_t *to) const {
  if (!HasSelection() || !((m_dwState & kMemoHasFocus) || (m_dwState & kMemoSearchDialog))) return false;
  const EdPos *first = &m_anchor, *last = &m_caret;
  // Only the two pointers change places; the anchor and the caret themselves stay as they are.
  if (first->lineNumber > last->lineNumber || (first->lineNumber == last->lineNumber && first->column > last->column))
    std::swap(first, last);
  if (lineNumber < first->lineNumber || lineNumber > last->lineNumber) return false;
  *from = lineNumber == first->lineNumber ? first->column : 0;
  // A selected line end shows as one highlighted cell after the text.
  *to = lineNumber == last->lineNumber ? last->column : line->length + 1;
  return *to > *from;
}

// Fills the given rows of the grid from the buffer and marks them for repainting; nothing is drawn
// here. A negative last row means down to the last visible one, so (0, -1) rebuilds the whole
// view.
void CMEdit::RebuildRows(int32_t first, int32_t last) {
  if (!HasBuffers() || !m_pBuffer || !m_rowFirst) return;
  const int32_t visible = std::min(m_visibleRows, m_rows);
  if (last < 0 || last >= visible) last = visible - 1;
  first = std::max(first, 0);
  if (first > last) return;
  EnsureMeasureDc();
  // Line count + 1 is still a valid line: it is the text's last, unterminated one. Rows beyond it
  // stay blank.
  const int32_t count = m_pBuffer->GetLineCount();
  int32_t number = m_top.lineNumber + first;
  EdLine *line = number <= count + 1 ? m_pBuffer->FindLine(number, m_top.line, m_top.lineNumber) : nullptr;
  const CellAttribute normal = m_colors.pairs[0], selected = m_colors.pairs[1];
  for (int32_t row = first; row <= last; ++row, ++number) {
    char *cells = m_characters.get() + row * m_columns;
    CellAttribute *attributes = m_attributes.get() + row * m_columns;
    std::memset(cells, ' ', m_columns);
    std::fill_n(attributes, m_columns, normal);
    m_rowFirst[row] = 0;
    m_rowOffset[row] = 0;
    if (!line || number > count + 1) continue;
    int32_t index = 0;
    if (m_horizontalOffset > 0 && line->length > 0) {
      // The row starts with the character at the horizontal offset, and m_rowOffset keeps how many
      // of its pixels are cut off. If characters are 8 pixels wide, the offset is 20 and the index
      // 2, that is 20 - 16 = 4, and painting starts 4 pixels left of the window.
      index = IndexAtPixel(line->text, line->length, m_horizontalOffset, 1);
      m_rowOffset[row] = m_horizontalOffset - TextWidth(m_hMeasureDc, line->text, index);
    }
    m_rowFirst[row] = index;
    // A line that ends before the offset gives 0, and a long one is cut to the grid's width;
    // either way the copy stays inside the row.
    const int32_t shown = std::clamp(line->length - index, 0, m_columns);
    std::memcpy(cells, line->text + index, shown);
    int32_t from = 0, to = 0;
    if (SelectedColumns(number, line, &from, &to)) {
      // The selection is in the line's columns and the cells count from index, so the range is cut
      // to the part on show and then shifted.
      for (int32_t c = std::max(from, index); c < std::min(to, index + m_columns); ++c) attributes[c - index] = selected;
    }
    line = number <= count ? line->next : nullptr;
  }
  // After a full rebuild the highlight is known to end at the caret's line, which lets the next
  // RebuildSelectionRows redraw only part of the view.
  if (first == 0 && last == visible - 1 && m_anchor.lineNumber) m_highlightEnd = m_caret.lineNumber;
  InvalidateRows(first, last);
}

void CMEdit::RebuildLines(int32_t from, int32_t to) {
  if (from > to) std::swap(from, to);
  const int32_t visible = std::min(m_visibleRows, m_rows);
  const int32_t first = std::max(from - m_top.lineNumber, 0), last = std::min(to - m_top.lineNumber, visible - 1);
  if (first <= last) RebuildRows(first, last);
}

void CMEdit::RebuildSelectionRows(bool step) {
  // Without a known end of the last highlight, or without an anchor, it cannot tell which rows are
  // stale, so all are rebuilt.
  if (!m_highlightEnd || !m_anchor.lineNumber) {
    RebuildRows(0, -1);
    return;
  }
  // A step changes only the lines between the end highlighted last and the
  // caret; showing or hiding the highlight changes every selected line.
  const int32_t near = step ? m_caret.lineNumber : m_anchor.lineNumber;
  RebuildLines(std::min({m_highlightEnd, near, m_caret.lineNumber}), std::max({m_highlightEnd, near, m_caret.lineNumber}));
  m_highlightEnd = m_caret.lineNumber;
}

// Moves the rows that stay in view, up for a positive n and down for a negative one. The distance
// must be smaller than visible, which ScrollView checks. The uncovered rows keep stale cells until
// ScrollView rebuilds them: with 10 rows and n = 3, rows 3 to 9 move to 0 to 6, and 7 to 9 are
// still to be filled.
void CMEdit::ShiftRows(int32_t n, int32_t visible) {
  const int32_t kept = visible - std::abs(n);
  const size_t rowCells = static_cast<size_t>(m_columns);
  const int32_t to = n > 0 ? 0 : -n, from = n > 0 ? n : 0;
  // Source and target overlap, hence memmove. All four arrays must move together, because painting
  // reads a row's cells, attributes and pixel offset as one.
  std::memmove(m_characters.get() + to * rowCells, m_characters.get() + from * rowCells, kept * rowCells);
  std::memmove(m_attributes.get() + to * rowCells, m_attributes.get() + from * rowCells,
               kept * rowCells * sizeof(CellAttribute));
  std::memmove(m_rowFirst.get() + to, m_rowFirst.get() + from, kept * sizeof(int32_t));
  std::memmove(m_rowOffset.get() + to, m_rowOffset.get() + from, kept * sizeof(int32_t));
  if (!m_hWnd) return;
  // The drawn rows move with their cells, so only the uncovered band is
  // painted again; the part row under the last whole one stays blank.
  RECT area;
  ::GetClientRect(m_hWnd, &area);
  area.bottom = std::min<LONG>(area.bottom, visible * m_lineHeight);
  ::ScrollWindowEx(m_hWnd, 0, -n * m_lineHeight, &area, &area, nullptr, nullptr, SW_INVALIDATE);
}

// Brings the view up to date after an edit, going by the change flags that the edit left in the
// caret. It reflows first, then scrolls the caret into view, and only then rebuilds the rows
// affected.
void CMEdit::Redisplay() {
  if (!m_pBuffer) return;
  // Noted before the reflow, which works on the same caret; the test further down looks at both
  // this copy and the current flags.
  const uint32_t changed = m_caret.flags & (kEdPosLineChanged | kEdPosOthersChanged);
  if (!m_hWnd || !HasBuffers()) {
    // There is nothing to draw into, so the pending changes are dropped; a later rebuild reads the
    // lines from the buffer anyway.
    m_caret.flags &= ~(kEdPosLineChanged | kEdPosOthersChanged);
    return;
  }
  if (!changed) {
    EnsureCaretVisible(false);
    return;
  }
  int32_t firstChanged = 0;
  if (m_pBuffer->GetFlags() & kEdBufWordWrap) firstChanged = ReflowAround();
  if (m_caret.flags & kMemoCaretToPreviousEnd) {
    m_caret.flags &= ~kMemoCaretToPreviousEnd;
    if (m_pBuffer->Left(&m_caret) && m_caret.line) m_caret.column = m_caret.line->length;
  }
  // Must come before the rebuilding below, since scrolling changes the top line from which the
  // rows are counted.
  EnsureCaretVisible(false);
  if ((m_caret.flags & kEdPosOthersChanged) || (changed & kEdPosOthersChanged)) {
    RebuildRows(0, -1);
  } else if (firstChanged > 0) {
    RebuildRows(std::max(firstChanged - m_top.lineNumber, 0), -1);
  } else {
    const EdLine *line = m_caret.line;
    // When the line runs on into the next, by a soft break or by a ';' as its last character other
    // than blanks and tabs, the rows below are rebuilt too; otherwise the caret's row is enough.
    bool continues = line && (line->flags & kEdLineSoftBreak);
    if (line && !continues) {
      int32_t end = line->length;
      while (end > 0 && (line->text[end - 1] == ' ' || line->text[end - 1] == '\t')) --end;
      continues = end > 0 && line->text[end - 1] == ';';
    }
    RebuildRows(CaretRow(), continues ? -1 : CaretRow());
  }
  m_caret.flags &= ~(kEdPosLineChanged | kEdPosOthersChanged);
  PlaceCaret();
}

void CMEdit::EnsureCaretVisible(bool extend) {
  if (!m_pBuffer) return;
  const int32_t visible = std::max(std::min(m_visibleRows, m_rows), 1);
  const int32_t d = CaretRow();
  int32_t top = m_top.lineNumber;
  if (d >= visible) top = m_caret.lineNumber - visible + 1;
  else if (d < 0) top = m_caret.lineNumber;
  if (top != m_top.lineNumber) ScrollView(top - m_top.lineNumber);
  if (KeepsScrollBars()) ::SetScrollPos(m_hWnd, SB_VERT, m_top.lineNumber - 1, TRUE);
  SetColumn(m_caret.column, extend);
  UpdateStatus();
}

// Measured from the line's beginning, not the window's edge; callers subtract the horizontal
// offset.
int32_t CMEdit::CaretPixel() {
  if (!m_caret.line) return 0;
  EnsureMeasureDc();
  const int32_t column = std::clamp(m_caret.column, 0, m_caret.line->length);
  return TextWidth(m_hMeasureDc, m_caret.line->text, column);
}

void CMEdit::SetColumn(int32_t column, bool extend) {
  if (!m_caret.line || column < 0 || column > m_caret.line->length) return;
  // The view moves sideways in steps of eight average widths, so that typing at the edge does not
  // scroll at each character. The cap keeps a step in a very narrow window from jumping past the
  // caret.
  const int32_t step = std::min(8 * m_averageWidth, m_usableWidth);
  const int32_t x = CaretPixel();
  int32_t offset = m_horizontalOffset;
  while (x < offset) offset = std::max(offset - step, 0);
  while (x - offset > m_usableWidth) offset += step;
  // The offset stops at this limit even if the caret is further right; PlaceCaret then hides the
  // caret as outside the view.
  offset = std::min(offset, kMemoMaxHorizontalColumns * m_averageWidth);
  if (offset != m_horizontalOffset) {
    m_horizontalOffset = offset;
    if (KeepsScrollBars() && !(m_pBuffer->GetFlags() & kEdBufWordWrap)) ::SetScrollPos(m_hWnd, SB_HORZ, offset, TRUE);
    // A new offset changes all rows, and the rebuild redraws the highlight with them; without one,
    // extending a selection needs only the lines it has crossed.
    RebuildRows(0, -1);
  } else if (extend) {
    RebuildSelectionRows(true);
  }
  PlaceCaret();
}

void CMEdit::PlaceCaret() {
  if (!m_hWnd || !(m_dwState & kMemoHasFocus)) return;
  const int32_t row = CaretRow();
  const int32_t x = CaretPixel() - m_horizontalOffset;
  const bool outside = row < 0 || row >= std::min(m_visibleRows, m_rows) || x < 0 || x > m_usableWidth;
  if (outside) {
    // Windows counts HideCaret calls, and as many ShowCaret calls are needed to undo them. The
    // flag keeps repeated calls outside the view from adding to that count.
    if (!(m_dwState & kMemoCaretHidden)) ::HideCaret(m_hWnd);
    m_dwState |= kMemoCaretHidden;
    return;
  }
  ::SetCaretPos(x, row * m_lineHeight + 1);
  if ((m_dwState & kMemoCaretHidden) && GetRuntimeSettings().caretShown) ::ShowCaret(m_hWnd);
  m_dwState &= ~kMemoCaretHidden;
}

void CMEdit::SetCaretRow(int32_t row, bool resetHorizontal) {
  if (!m_pBuffer) return;
  const int32_t visible = std::max(std::min(m_visibleRows, m_rows), 1);
  row = std::clamp(row, 0, std::max(std::min(m_caret.lineNumber - 1, visible - 1), 0));
  if (resetHorizontal) m_horizontalOffset = 0;
  const int32_t top = m_caret.lineNumber - row;
  if (top != m_top.lineNumber) {
    ScrollView(top - m_top.lineNumber);
  } else if (resetHorizontal) {
    RebuildRows(0, -1);
  }
  if (KeepsScrollBars()) ::SetScrollPos(m_hWnd, SB_VERT, m_top.lineNumber - 1, TRUE);
  PlaceCaret();
}

void CMEdit::ScrollView(int32_t n) {
  if (!m_pBuffer || n == 0) return;
  // The upper limit is line count + 1, so even the unterminated last line can be scrolled to the
  // top.
  const int32_t target = std::clamp(m_top.lineNumber + n, 1, m_pBuffer->GetLineCount() + 1);
  if (target == m_top.lineNumber) return;
  m_top.line = m_pBuffer->FindLine(target, m_top.line, m_top.lineNumber);
  // The distance after clamping, which can be less than n; shifting the rows by n itself would put
  // them against the wrong lines.
  const int32_t shift = target - m_top.lineNumber;
  m_top.lineNumber = target;
  m_top.column = -1;
  const int32_t visible = std::min(m_visibleRows, m_rows);
  // A short scroll moves the rows that stay and rebuilds the uncovered ones: of 10 rows, 7 to 9
  // for a shift of 3 and 0 to 2 for -3. From a full view on, no row can be kept.
  if (HasBuffers() && m_rowFirst && std::abs(shift) < visible) {
    ShiftRows(shift, visible);
    if (shift > 0) RebuildRows(visible - shift, visible - 1);
    else RebuildRows(0, -shift - 1);
  } else {
    RebuildRows(0, -1);
  }
  // The caret keeps its place in the text, so its place in the window has changed, perhaps to
  // outside the view.
  PlaceCaret();
}

void CMEdit::UpdateStatus() {
  if (!m_pBuffer) return;
  // The last position is shared by all editors, so the owner is told only of a change, and the
  // focus handlers reset it when another editor takes over.
  if (m_caret.lineNumber != lastReportedMemoLine || m_caret.column != lastReportedMemoColumn) {
    lastReportedMemoLine = m_caret.lineNumber;
    lastReportedMemoColumn = m_caret.column;
    CWnd *owner = m_pOwner ? m_pOwner : (m_hWnd ? GetParent() : nullptr);
    if (owner && owner->m_hWnd) SendCommand(kMemoCaretMoved, owner->m_hWnd);
  }
  if (KeepsScrollBars() && m_pBuffer->GetLineCount() != m_lastLineCount) {
    m_lastLineCount = m_pBuffer->GetLineCount();
    ::SetScrollRange(m_hWnd, SB_VERT, 0, m_lastLineCount + 1, FALSE);
    ::SetScrollPos(m_hWnd, SB_VERT, m_top.lineNumber - 1, TRUE);
  }
}

void CMEdit::SendCommand(UINT id, HWND window) {
  ::SendMessageA(window ? window : m_hWnd, WM_COMMAND, id, 0);
}

// ---- Size, font, focus and scrolling ----

void CMEdit::OnMemoSize(UINT type, int cx, int cy) {
  // A minimised window has no useful size; the grid and the wrapping stay as they were for when it
  // is restored.
  if (type == SIZE_MINIMIZED) return;
  // The minimum of 2 keeps the column count below at 1 or more.
  m_usableWidth = std::max(cx - 2, 2);
  m_clientHeight = cy;
  // Rounds up, so that a partly visible column has a cell: a usable width of 101 with a fit width
  // of 10 gives 11 columns.
  const int32_t columns = (m_usableWidth - 1) / FitWidth() + 1;
  const int32_t rows = std::max<int32_t>(cy / m_lineHeight, 1);
  if (HasBuffers()) ResizeBuffer(columns, rows);
  // Taken after the resize, because the visible rows may not exceed the rows the grid really has.
  m_visibleRows = std::min(rows, m_rows);
  if (!m_pBuffer) return;
  // Hands the new width to the measuring context, which has to happen before the text is wrapped
  // again below.
  EnsureMeasureDc();
  const bool wrap = (m_pBuffer->GetFlags() & kEdBufWordWrap) != 0;
  if (KeepsScrollBars()) {
    ::SetScrollRange(m_hWnd, SB_VERT, 0, m_pBuffer->GetLineCount() + 2, FALSE);
    ::SetScrollRange(m_hWnd, SB_HORZ, 0, wrap ? 0 : kMemoMaxHorizontalColumns * m_averageWidth, FALSE);
  }
  if (wrap) {
    // The old soft breaks belong to the old width, so they are removed before the text is wrapped
    // anew.
    UnwrapRange(1, 0);
    WrapRange(1, 0);
  }
  RebuildRows(0, -1);
  PlaceCaret();
}

void CMEdit::OnFontChanged(ISupports *sender, int code) {
  CDisplayWindow::OnFontChanged(sender, code);
  // The caret is as high as a line, so a new font needs a new caret. CreateCaret destroys the old
  // one and leaves the new one hidden until it is shown.
  if (m_dwState & kMemoHasFocus) {
    ::CreateCaret(m_hWnd, nullptr, 2, m_lineHeight);
    ::ShowCaret(m_hWnd);
  }
  if (m_pBuffer) {
    RebuildRows(0, -1);
    PlaceCaret();
  }
}

void CMEdit::OnMemoSetFocus(CWnd *) {
  // Set before any rebuilding, because SelectedColumns highlights nothing without this flag and
  // PlaceCaret returns at once.
  m_dwState |= kMemoHasFocus;
  lastReportedMemoLine = lastReportedMemoColumn = -1;
  // Changes still waiting to be shown need a full redisplay, which draws the highlight as well;
  // otherwise only the selected lines change.
  if (m_caret.flags & kEdPosOthersChanged) {
    Redisplay();
  } else if (HasSelection() && !(m_dwState & kMemoSearchDialog)) {
    RebuildSelectionRows(false);
  }
  ::CreateCaret(m_hWnd, nullptr, 2, m_lineHeight);
  // A new caret starts hidden; the flag makes PlaceCaret show it once it stands inside the view.
  m_dwState |= kMemoCaretHidden;
  PlaceCaret();
  UpdateStatus();
  FireMemoEvent(AfxWindowObjectHooks().fireFocus);
}

void CMEdit::OnMemoKillFocus(CWnd *) {
  ::DestroyCaret();
  // Cleared before the rebuild, which thereby takes the highlight away. While a search dialog
  // runs, the highlight stays, so there is nothing to rebuild.
  m_dwState &= ~kMemoHasFocus;
  if (HasSelection() && !(m_dwState & kMemoSearchDialog)) RebuildSelectionRows(false);
  lastReportedMemoLine = lastReportedMemoColumn = -1;
  UpdateStatus();
  FireMemoEvent(AfxWindowObjectHooks().fireBlur);
}

LRESULT CMEdit::OnMemoVerticalScroll(WPARAM wParam, LPARAM) {
  if (!m_pBuffer) return 0;
  // One row less than the view, so a line from the old page stays in sight; at least 1, so that a
  // tiny window still scrolls.
  const int32_t page = std::max(std::min(m_visibleRows, m_rows) - 1, 1);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: ScrollView(-1); break;
    case SB_LINEDOWN: ScrollView(1); break;
    case SB_PAGEUP: ScrollView(-page); break;
    case SB_PAGEDOWN: ScrollView(page); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollView(static_cast<int16_t>(HIWORD(wParam)) + 1 - m_top.lineNumber); break;
    default: return 0;
  }
  // Set after scrolling, from the top line ScrollView really reached.
  if (KeepsScrollBars()) ::SetScrollPos(m_hWnd, SB_VERT, m_top.lineNumber - 1, TRUE);
  return 0;
}

LRESULT CMEdit::OnMemoHorizontalScroll(WPARAM wParam, LPARAM) {
  if (!m_pBuffer) return 0;
  int32_t offset = m_horizontalOffset;
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: offset -= m_averageWidth; break;
    case SB_LINERIGHT: offset += m_averageWidth; break;
    case SB_PAGELEFT: offset -= 10 * m_averageWidth; break;
    case SB_PAGERIGHT: offset += 10 * m_averageWidth; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: offset = static_cast<int16_t>(HIWORD(wParam)); break;
    default: return 0;
  }
  // Offsets are in pixels, and the limit is the one used for the scroll range and in SetColumn.
  offset = std::clamp(offset, 0, kMemoMaxHorizontalColumns * m_averageWidth);
  if (offset == m_horizontalOffset) return 0;
  m_horizontalOffset = offset;
  // With word wrap the horizontal range is 0, so there is no position to set.
  if (KeepsScrollBars() && !(m_pBuffer->GetFlags() & kEdBufWordWrap)) ::SetScrollPos(m_hWnd, SB_HORZ, offset, TRUE);
  RebuildRows(0, -1);
  PlaceCaret();
  return 0;
}

// ---- Painting ----

void CMEdit::PaintCells(CDC *dc, HFONT font, const RECT &client, const RECT &update, int32_t, int32_t) {
  // Draws only what RebuildRows left in the grid and does not read the buffer. With one bit per
  // pixel the background is plain white instead of the colour table's entry.
  const bool monochrome = dc->GetDeviceCaps(BITSPIXEL) * dc->GetDeviceCaps(PLANES) == 1;
  const CellAttribute normal = m_colors.pairs[0];
  const COLORREF paper = monochrome ? RGB(255, 255, 255) : ColorTableColor(normal.background);
  HBRUSH brush = ::CreateSolidBrush(paper);
  // The previous font goes back into the context at the end, so that the caller's context does not
  // keep this one.
  HGDIOBJ previousFont = ::SelectObject(*dc, font);
  ::SetBkMode(*dc, OPAQUE);
  // Without a grid there are no rows, and the last fill below covers the whole client area with
  // the background.
  const int32_t rows = HasBuffers() && m_rowFirst ? std::min(m_visibleRows + 1, m_rows) : 0;
  int32_t y = 0;
  for (int32_t row = 0; row < rows && y < update.bottom; ++row, y += m_lineHeight) {
    // Rows wholly above the update area are skipped; y still moves on in the loop's header.
    if (y + m_lineHeight <= update.top) continue;
    const char *cells = m_characters.get() + row * m_columns;
    const CellAttribute *attributes = m_attributes.get() + row * m_columns;
    // x runs in the line's pixels from its first character shown.
    int32_t x = -m_rowOffset[row];
    const int32_t lineStart = m_horizontalOffset - m_rowOffset[row];
    for (int32_t column = 0; column < m_columns && x < client.right;) {
      const CellAttribute cell = attributes[column];
      // A tab is filled as a rectangle and not sent to TextOut, since its width depends on where
      // it begins.
      if (cells[column] == '\t') {
        const int32_t stopX =
            NextTabStop((lineStart + x) / m_averageWidth) * m_averageWidth - lineStart;
        const RECT box{x, y, std::max(stopX, x), y + m_lineHeight};
        if (cell.background == normal.background) {
          ::FillRect(*dc, &box, brush);
        } else {
          // Only a highlighted tab needs another colour; its brush is deleted at once, so repeated
          // painting does not use up GDI objects.
          HBRUSH cellBrush = ::CreateSolidBrush(ColorTableColor(cell.background));
          ::FillRect(*dc, &box, cellBrush);
          ::DeleteObject(cellBrush);
        }
        x = std::max(stopX, x);
        ++column;
        continue;
      }
      // Neighbouring cells with equal attributes are drawn in one call, up to a tab or a change of
      // colour, and x moves on by the run's measured width.
      int32_t runEnd = column + 1;
      while (runEnd < m_columns && cells[runEnd] != '\t' && attributes[runEnd] == cell) ++runEnd;
      SIZE size{};
      ::GetTextExtentPoint32(*dc, cells + column, runEnd - column, &size);
      ::SetTextColor(*dc, ColorTableColor(cell.foreground));
      ::SetBkColor(*dc, ColorTableColor(cell.background));
      ::TextOut(*dc, x, y, cells + column, runEnd - column);
      x += size.cx;
      column = runEnd;
    }
    if (x < client.right) {
      // The background covers what is right of the last cell, starting at 0 at the least, because
      // x can still be negative in a row that begins left of the window.
      const RECT rest{std::max(x, 0), y, client.right, y + m_lineHeight};
      ::FillRect(*dc, &rest, brush);
    }
  }
  // Below the last row drawn the old contents must be cleared too; this also covers a part row at
  // the bottom that has no grid row.
  if (y < client.bottom) {
    const RECT below{client.left, y, client.right, client.bottom};
    ::FillRect(*dc, &below, brush);
  }
  ::SelectObject(*dc, previousFont);
  ::DeleteObject(brush);
}
