// Where the list view's items lie in each view, what a point hits, and the
// scroll bars that move over them.
#include <algorithm>

#include "platform/win32/comctl/list_view_state.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"

namespace listview {

// Maps item indexes to client-coordinate rectangles in the report, list, small-icon and large-icon
// views, maps points back to items, and derives the scroll limits and bars from the same
// measurements. MeasureView and ItemsArea read the font, image lists and client size afresh at
// each call, so a changed font or window size needs no notice here. The scroll position lives in
// State: top counts rows in a report and columns in a list, while scrollX and scrollY are pixels.
// Code that moves the position writes it first, then calls ClampScroll, invalidates the window and
// calls UpdateScrollBars, so the bars are given a position already in range.
DWORD ViewOf(HWND hwnd) { return DWORD(GetWindowLongPtrA(hwnd, GWL_STYLE)) & LVS_TYPEMASK; }

HFONT FontOf(const State &s) {
  // Made on the first call and shared by all list views without a font of their own, so a caller
  // must not delete what it gets. The negative height asks for an 11-pixel character height rather
  // than a cell height.
  static HFONT standard = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  return s.font ? s.font : standard;
}

Metrics MeasureView(const State &s) {
  // A memory DC is enough for measuring, so no window is needed. The old font goes back in before
  // DeleteDC, so the list's font is not left selected in a DC.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOf(s));
  TEXTMETRICA text{};
  GetTextMetrics(dc, &text);
  SelectObject(dc, old);
  DeleteDC(dc);
  // Without small images their size stays 0, which makes the icon rectangles empty and lets the
  // text alone set the row height. Large icons keep a 32 x 32 place even without an image list.
  // The average width is at least 1 because CellWidth relies on it for a width above zero.
  Metrics m{int(text.tmHeight), std::max<int>(1, int(text.tmAveCharWidth)), 0, 0, 32, 32};
  if (s.smallImages) ImageList_GetIconSize(s.smallImages, &m.smallX, &m.smallY);
  if (s.normalImages) ImageList_GetIconSize(s.normalImages, &m.largeX, &m.largeY);
  return m;
}

int TextWidth(const State &s, const std::string &text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOf(s));
  // Starts at zero so that empty text measures as width 0. The measure is of one line;
  // IconLabelRect does its own wrapping.
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return int(size.cx);
}

int HeaderHeight(HWND hwnd, const State &s) {
  // Zero stands for "no header": ItemsArea then starts at the top of the client area, HitHeader
  // finds nothing and PaintHeader returns at once.
  if (ViewOf(hwnd) != LVS_REPORT || (GetWindowLongPtrA(hwnd, GWL_STYLE) & LVS_NOCOLUMNHEADER)) return 0;
  return MeasureView(s).textHeight + kListHeaderPadding + 1;
}

int RowHeight(const State &s, const Metrics &m) {
  (void)s;
  // The taller of text and small picture, plus one pixel: 16-pixel pictures over shorter text give
  // rows of 17. The extra pixel also keeps the result above zero, as callers divide by it.
  return std::max(m.textHeight, m.smallY) + 1;
}

namespace {

int LabelWidthOf(const State &s, const Item &item) {
  // Measures the value stored in the item and does not ask the parent, so measuring sends no
  // notification. An item without texts is as wide as its two margins.
  return TextWidth(s, item.texts.empty() ? std::string() : item.texts[0].value) + 2 * kListLabelMargin;
}

int IconCellHeight() { return GetSystemMetrics(SM_CYICONSPACING); }

int ListLineCount(HWND hwnd, const State &s) {
  const int rows = RowsPerColumn(hwnd, s);
  // Rounds up, so a partly filled column counts: 20 items in columns of 6 give 25 / 6 = 4. No
  // items give 0.
  return (int(s.items.size()) + rows - 1) / rows;
}

int ContentHeight(HWND hwnd, const State &s, const Metrics &m) {
  const int perRow = PerRow(hwnd, s);
  // Rounded up as in ListLineCount: 5 items at 3 to a row take 7 / 3 = 2 lines, which is 150
  // pixels with cells 75 high.
  const int lines = (int(s.items.size()) + perRow - 1) / perRow;
  return lines * (ViewOf(hwnd) == LVS_ICON ? IconCellHeight() : RowHeight(s, m));
}

// The label of a large icon: centred under it, on up to two lines when it
// is wider than the cell.
RECT IconLabelRect(const State &s, const std::string &text, int cellLeft, int cellWidth, int top, int lineHeight) {
  // A label cut to this width is, with its margins back on, two pixels narrower than the cell, so
  // neighbouring labels do not touch. In a 75-pixel cell it is 73 wide.
  const int room = cellWidth - 2 * kListLabelMargin - 2;
  int width = TextWidth(s, text);
  int lines = 1;
  if (width > room) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(s));
    RECT calc{0, 0, room, 0};
    DrawText(dc, text.c_str(), int(text.size()), &calc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_CENTER);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The wrapped height is turned into lines, rounding up, and held to two: text that wraps to
    // three lines still gets a rectangle for two.
    lines = std::clamp<int>((calc.bottom + lineHeight - 1) / lineHeight, 1, 2);
    width = room;
  }
  const int left = cellLeft + (cellWidth - width) / 2 - kListLabelMargin;
  // The two extra pixels are added once per label, not per line, so a two-line label is twice a
  // one-line label less 2.
  return RECT{left, top, left + width + 2 * kListLabelMargin, top + lines * lineHeight + 2};
}

}  // namespace

int CellWidth(HWND hwnd, const State &s, const Metrics &m) {
  if (ViewOf(hwnd) == LVS_ICON) return GetSystemMetrics(SM_CXICONSPACING);
  // A width that was set wins over the measured one in the small-icon view as well as in the list
  // view; the large-icon view has already returned the system's spacing.
  if (s.listColumnWidth > 0) return s.listColumnWidth;
  int widest = 0;
  for (const Item &item : s.items) widest = std::max(widest, LabelWidthOf(s, item));
  // Room for eight average characters is the least width, so an empty list still has a column
  // width that callers can divide by. The margin added here is the gap before the next column.
  return std::max(m.smallX + widest, m.smallX + 8 * m.averageWidth) + kListSubItemMargin;
}

RECT ItemsArea(HWND hwnd, const State &s) {
  RECT client;
  GetClientRect(hwnd, &client);
  // In a window shorter than its header the area becomes empty instead of getting a negative
  // height.
  client.top = std::min(client.bottom, LONG(HeaderHeight(hwnd, s)));
  return client;
}

int RowsPerColumn(HWND hwnd, const State &s) {
  const RECT area = ItemsArea(hwnd, s);
  // Counts whole rows, leaving out one cut off at the bottom. It is at least 1 even when nothing
  // fits, because the list view's layout divides by it.
  return std::max(1, int(area.bottom - area.top) / RowHeight(s, MeasureView(s)));
}

int PerRow(HWND hwnd, const State &s) {
  const RECT area = ItemsArea(hwnd, s);
  // Whole cells only, and at least 1 for the same reason: the grid views divide the index by it.
  return std::max(1, int(area.right - area.left) / CellWidth(hwnd, s, MeasureView(s)));
}

int CountPerPage(HWND hwnd, const State &s) {
  switch (ViewOf(hwnd)) {
    case LVS_REPORT: return RowsPerColumn(hwnd, s);
    case LVS_LIST: {
      const RECT area = ItemsArea(hwnd, s);
      const int columns = std::max(1, int(area.right - area.left) / CellWidth(hwnd, s, MeasureView(s)));
      // Whole columns times whole rows, so 6 rows and 3 columns give 18. The icon views have no
      // page and report the item count.
      return RowsPerColumn(hwnd, s) * columns;
    }
    default: return int(s.items.size());
  }
}

int ColumnLeft(const State &s, int column) {
  int x = 0;
  // Stops at the last column, so an index equal to the count gives the total width. With widths
  // 120, 60 and 100 the results for 1, 2 and 3 are 120, 180 and 280.
  for (int k = 0; k < column && k < int(s.columns.size()); ++k) x += s.columns[size_t(k)].width;
  return x;
}

int TotalColumnsWidth(const State &s) { return ColumnLeft(s, int(s.columns.size())); }

bool ItemRect(HWND hwnd, State &s, int index, int code, RECT &out) {
  if (index < 0 || index >= int(s.items.size())) return false;
  const Metrics m = MeasureView(s);
  const RECT area = ItemsArea(hwnd, s);
  const Item &item = s.items[size_t(index)];
  RECT icon{}, label{};
  switch (ViewOf(hwnd)) {
    case LVS_REPORT: {
      const int row = RowHeight(s, m);
      // Rows above the first shown get a y above the area, and rows below it run on past the
      // bottom. With a 19-pixel header, 17-pixel rows and top 0, item 2 starts at 19 + 2 * 17 =
      // 53.
      const int y = int(area.top) + (index - s.top) * row, x = -s.scrollX;
      const int first = s.columns.empty() ? 0 : s.columns[0].width;
      // Each indent step is one small picture wide. The icon is pinned to the first column's right
      // edge, so in a narrow column icon and label shrink to nothing instead of running into the
      // next column.
      const int iconLeft = std::min(x + item.indent * m.smallX, x + first);
      icon = RECT{iconLeft, y, std::min(iconLeft + m.smallX, x + first), y + row};
      label = RECT{icon.right, y, std::max(icon.right, LONG(x + first)), y + row};
      // In a report the bounds span all the columns, while LVIR_SELECTBOUNDS goes on to the union
      // below and stops at the first column's edge.
      if (code == LVIR_BOUNDS) {
        out = RECT{x, y, x + TotalColumnsWidth(s), y + row};
        return true;
      }
      break;
    }
    case LVS_LIST:
    case LVS_SMALLICON: {
      const int row = RowHeight(s, m), cell = CellWidth(hwnd, s, m);
      int x, y;
      if (ViewOf(hwnd) == LVS_LIST) {
        const int rows = RowsPerColumn(hwnd, s);
        // Items run down a column before going on to the next. With 6 rows and top 1, item 8 is in
        // column 1 at row 2, and so is drawn at x = 0.
        x = (index / rows - s.top) * cell;
        y = int(area.top) + (index % rows) * row;
      } else {
        const int perRow = PerRow(hwnd, s);
        // Items run across before going down, the other way round from the list view, and the
        // offset is in pixels rather than whole rows.
        x = (index % perRow) * cell;
        y = int(area.top) + (index / perRow) * row - s.scrollY;
      }
      icon = RECT{x, y, x + m.smallX, y + row};
      // The label is as wide as its text but is cut half a margin before the next cell, which
      // keeps a long label apart from its neighbour when the column width was set by hand.
      label = RECT{icon.right, y, std::min(icon.right + LabelWidthOf(s, item), x + cell - kListSubItemMargin / 2), y + row};
      break;
    }
    default: {
      const int cell = CellWidth(hwnd, s, m), perRow = PerRow(hwnd, s);
      const int x = (index % perRow) * cell, y = int(area.top) + (index / perRow) * IconCellHeight() - s.scrollY;
      // The picture is centred across the cell: with a 75-pixel cell and a 32-pixel picture it
      // starts at (75 - 32) / 2 = 21.
      icon = RECT{x + (cell - m.largeX) / 2, y + 2, x + (cell - m.largeX) / 2 + m.largeX, y + 2 + m.largeY};
      label = IconLabelRect(s, item.texts.empty() ? std::string() : item.texts[0].value, x, cell, int(icon.bottom) + 2,
                            m.textHeight);
      break;
    }
  }
  switch (code) {
    case LVIR_ICON: out = icon; return true;
    case LVIR_LABEL: out = label; return true;
    case LVIR_BOUNDS:
    // UnionRect leaves out an empty rectangle, so without small pictures the bounds are those of
    // the label alone.
    case LVIR_SELECTBOUNDS: UnionRect(&out, &icon, &label); return true;
    default: return false;
  }
}

bool SubItemRect(HWND hwnd, State &s, int index, int subItem, int code, RECT &out) {
  // Sub-item 0 is handed on with its code, so its LVIR_BOUNDS is the whole row. For the other
  // columns the code is not looked at and the result is the full cell.
  if (subItem == 0) return ItemRect(hwnd, s, index, code, out);
  if (ViewOf(hwnd) != LVS_REPORT || subItem < 0 || subItem >= int(s.columns.size())) return false;
  if (!ItemRect(hwnd, s, index, LVIR_BOUNDS, out)) return false;
  out.left += ColumnLeft(s, subItem);
  // Has to follow the change of left, since the right edge is measured from the new one.
  out.right = out.left + s.columns[size_t(subItem)].width;
  return true;
}

int HitItem(HWND hwnd, State &s, POINT at, UINT &flags, int *subItem) {
  RECT client;
  GetClientRect(hwnd, &client);
  flags = 0;
  // The outside flags add up, so a point off a corner reports two directions.
  if (at.y < 0) flags |= LVHT_ABOVE;
  if (at.y >= client.bottom) flags |= LVHT_BELOW;
  if (at.x < 0) flags |= LVHT_TOLEFT;
  if (at.x >= client.right) flags |= LVHT_TORIGHT;
  if (flags) return -1;
  flags = LVHT_NOWHERE;
  const RECT area = ItemsArea(hwnd, s);
  // A point in the header counts as inside the window but on no item, so the flags stay at
  // LVHT_NOWHERE.
  if (at.y < area.top) return -1;
  const Metrics m = MeasureView(s);
  int index = -1;
  switch (ViewOf(hwnd)) {
    // The reverse of ItemRect's y: at y = 60 under a 19-pixel header with 17-pixel rows, 41 / 17 =
    // 2 rows below the first shown.
    case LVS_REPORT: index = int(at.y - area.top) / RowHeight(s, m) + s.top; break;
    case LVS_LIST: {
      const int rows = RowsPerColumn(hwnd, s);
      const int row = int(at.y - area.top) / RowHeight(s, m);
      // The strip under the last whole row belongs to no item. Without the check, row 6 of a 6-row
      // column would come out as the first item of the next column.
      if (row < rows) index = (int(at.x) / CellWidth(hwnd, s, m) + s.top) * rows + row;
      break;
    }
    case LVS_SMALLICON:
    case LVS_ICON: {
      const int perRow = PerRow(hwnd, s), column = int(at.x) / CellWidth(hwnd, s, m);
      const int height = ViewOf(hwnd) == LVS_ICON ? IconCellHeight() : RowHeight(s, m);
      // Space to the right of the last whole cell is left out in the same way, or it would hit the
      // first item of the next row.
      if (column < perRow) index = (int(at.y - area.top) + s.scrollY) / height * perRow + column;
      break;
    }
  }
  if (index < 0 || index >= int(s.items.size())) return -1;
  RECT icon, label;
  // The arithmetic above only names the cell. The item's own rectangles decide whether the point
  // is on it, so gaps beside a label or icon give -1.
  ItemRect(hwnd, s, index, LVIR_ICON, icon);
  ItemRect(hwnd, s, index, LVIR_LABEL, label);
  if (PtInRect(&icon, at)) {
    flags = LVHT_ONITEMICON;
  } else if (PtInRect(&label, at)) {
    flags = LVHT_ONITEMLABEL;
  } else if (subItem && ViewOf(hwnd) == LVS_REPORT && at.x + s.scrollX < TotalColumnsWidth(s)) {
    flags = LVHT_ONITEMLABEL;
  } else {
    return -1;
  }
  if (subItem) {
    *subItem = 0;
    // Keeps the last column that starts at or before the point: with columns starting at 0, 120
    // and 180, x = 150 gives 1. Where columns share a left edge, the later one is kept.
    for (int k = 1; k < int(s.columns.size()); ++k)
      if (at.x + s.scrollX >= ColumnLeft(s, k)) *subItem = k;
  }
  return index;
}

int HitHeader(HWND hwnd, const State &s, POINT at, bool &onDivider) {
  onDivider = false;
  if (at.y < 0 || at.y >= HeaderHeight(hwnd, s)) return -1;
  // Column edges are kept unscrolled, so the point is moved into their coordinates.
  const int x = at.x + s.scrollX;
  // The divider grip reaches a little into both neighbours; the right
  // column's own edge wins over the left's so a zero-width column can be
  // pulled open again.
  for (int k = int(s.columns.size()) - 1; k >= 0; --k) {
    const int right = ColumnLeft(s, k + 1);
    if (x >= right - kListDividerGrip && x < right + kListDividerGrip) {
      onDivider = true;
      return k;
    }
  }
  // Reached when no divider is near. A zero-width column cannot match here, and a point past the
  // last column gives -1.
  for (int k = 0; k < int(s.columns.size()); ++k)
    if (x >= ColumnLeft(s, k) && x < ColumnLeft(s, k + 1)) return k;
  return -1;
}

namespace {

void SetBar(HWND hwnd, int bar, int maximum, int page, int pos) {
  // The maximum is the last unit, not the count, so callers pass their total less one; an empty
  // list's -1 becomes 0. A bar whose page covers the whole range is hidden by the system.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, maximum), UINT(std::max(0, page)),
                  pos, 0};
  SetScrollInfo(hwnd, bar, &info, TRUE);
}

// The furthest each scroll position may go. Fields the current view does not use stay 0, so
// clamping after a change of view also drops the old view's offsets.
struct ScrollLimits {
  int top, x, y;
};

ScrollLimits LimitsOf(HWND hwnd, const State &s) {
  const Metrics m = MeasureView(s);
  const RECT area = ItemsArea(hwnd, s);
  const int width = int(area.right - area.left), height = int(area.bottom - area.top);
  ScrollLimits limits{0, 0, 0};
  switch (ViewOf(hwnd)) {
    case LVS_REPORT:
      // The last full page ends with the last item: 30 items at 6 to a page let top go to 24.
      limits.top = std::max(0, int(s.items.size()) - RowsPerColumn(hwnd, s));
      limits.x = std::max(0, TotalColumnsWidth(s) - width);
      break;
    case LVS_LIST:
      limits.top = std::max(0, ListLineCount(hwnd, s) - std::max(1, width / CellWidth(hwnd, s, m)));
      break;
    default: limits.y = std::max(0, ContentHeight(hwnd, s, m) - height); break;
  }
  return limits;
}

}  // namespace

void ClampScroll(HWND hwnd, State &s) {
  const ScrollLimits limits = LimitsOf(hwnd, s);
  // Brings the position back after items go or the window grows. The limits are never negative, as
  // std::clamp needs its low end no higher than its high end.
  s.top = std::clamp(s.top, 0, limits.top);
  s.scrollX = std::clamp(s.scrollX, 0, limits.x);
  s.scrollY = std::clamp(s.scrollY, 0, limits.y);
}

void UpdateScrollBars(HWND hwnd, State &s) {
  // Showing or hiding a bar resizes the client area, and a call that comes back here because of
  // that must not start again. With LVS_NOSCROLL the position is not clamped here, so callers that
  // move it clamp it themselves.
  if (s.updatingBars || (GetWindowLongPtrA(hwnd, GWL_STYLE) & LVS_NOSCROLL)) return;
  s.updatingBars = true;
  // Twice: a bar shown or hidden changes the room the other one measures.
  for (int pass = 0; pass < 2; ++pass) {
    ClampScroll(hwnd, s);
    const Metrics m = MeasureView(s);
    // Measured inside the loop because the first pass may have taken room away or given it back.
    const RECT area = ItemsArea(hwnd, s);
    const int width = int(area.right - area.left), height = int(area.bottom - area.top);
    const int count = int(s.items.size());
    switch (ViewOf(hwnd)) {
      case LVS_REPORT:
        // The vertical bar counts rows and the horizontal one pixels, matching top and scrollX.
        SetBar(hwnd, SB_VERT, count - 1, RowsPerColumn(hwnd, s), s.top);
        SetBar(hwnd, SB_HORZ, TotalColumnsWidth(s) - 1, width, s.scrollX);
        break;
      case LVS_LIST:
        // An empty range takes away the bar this view does not use, which may be left from another
        // view.
        SetBar(hwnd, SB_VERT, 0, 0, 0);
        SetBar(hwnd, SB_HORZ, ListLineCount(hwnd, s) - 1, std::max(1, width / CellWidth(hwnd, s, m)), s.top);
        break;
      default:
        SetBar(hwnd, SB_HORZ, 0, 0, 0);
        SetBar(hwnd, SB_VERT, ContentHeight(hwnd, s, m) - 1, height, s.scrollY);
        break;
    }
  }
  s.updatingBars = false;
}

void EnsureVisible(HWND hwnd, State &s, int index, bool partialOk) {
  if (index < 0 || index >= int(s.items.size())) return;
  const Metrics m = MeasureView(s);
  const RECT area = ItemsArea(hwnd, s);
  switch (ViewOf(hwnd)) {
    case LVS_REPORT: {
      const int page = RowsPerColumn(hwnd, s);
      if (index < s.top) s.top = index;
      else if (index >= s.top + page) s.top = index - page + 1;
      break;
    }
    case LVS_LIST: {
      // The same rule in columns; partialOk is not consulted here or in a report, where whole rows
      // or columns move.
      const int column = index / RowsPerColumn(hwnd, s);
      const int page = std::max(1, int(area.right - area.left) / CellWidth(hwnd, s, m));
      if (column < s.top) s.top = column;
      else if (column >= s.top + page) s.top = column - page + 1;
      break;
    }
    default: {
      RECT bounds;
      ItemRect(hwnd, s, index, LVIR_BOUNDS, bounds);
      // Leaves the switch, not the function, so the clamp and the repaint below still happen.
      if (partialOk && bounds.bottom > area.top && bounds.top < area.bottom) break;
      if (bounds.top < area.top) s.scrollY -= int(area.top - bounds.top);
      else if (bounds.bottom > area.bottom) s.scrollY += int(bounds.bottom - area.bottom);
      break;
    }
  }
  ClampScroll(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateScrollBars(hwnd, s);
}

void ScrollBy(HWND hwnd, State &s, int dx, int dy) {
  const Metrics m = MeasureView(s);
  switch (ViewOf(hwnd)) {
    case LVS_REPORT:
      // Whole rows only, rounded toward zero: -39 with 13-pixel rows moves up 3, and -12 moves
      // nothing.
      s.top += dy / RowHeight(s, m);
      s.scrollX += dx;
      break;
    // A list moves by whole columns and ignores dy, as the icon views ignore dx.
    case LVS_LIST: s.top += dx / CellWidth(hwnd, s, m); break;
    default: s.scrollY += dy; break;
  }
  ClampScroll(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateScrollBars(hwnd, s);
}

void OnScroll(HWND hwnd, State &s, int bar, WPARAM code) {
  const Metrics m = MeasureView(s);
  const RECT area = ItemsArea(hwnd, s);
  const DWORD view = ViewOf(hwnd);
  // The unit a line moves and the position the bar stands for.
  int *pos;
  int line, page;
  // Picks by view and bar which position moves. A bar the view does not use returns before
  // anything is changed or repainted.
  if (view == LVS_REPORT && bar == SB_VERT) {
    pos = &s.top;
    line = 1;
    // One row less than a page, so the last row seen stays in sight as the first.
    page = std::max(1, RowsPerColumn(hwnd, s) - 1);
  } else if (view == LVS_LIST && bar == SB_HORZ) {
    pos = &s.top;
    line = 1;
    page = std::max(1, int(area.right - area.left) / CellWidth(hwnd, s, m));
  } else if (view == LVS_REPORT && bar == SB_HORZ) {
    pos = &s.scrollX;
    line = m.averageWidth * 2;
    page = std::max(1, int(area.right - area.left));
  } else if ((view == LVS_ICON || view == LVS_SMALLICON) && bar == SB_VERT) {
    pos = &s.scrollY;
    line = view == LVS_ICON ? IconCellHeight() / 3 : RowHeight(s, m);
    page = std::max(1, int(area.bottom - area.top));
  } else {
    return;
  }
  switch (LOWORD(code)) {
    // The sideways codes have the same values as these, so one switch serves both bars.
    case SB_LINEUP: *pos -= line; break;
    case SB_LINEDOWN: *pos += line; break;
    case SB_PAGEUP: *pos -= page; break;
    case SB_PAGEDOWN: *pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The track position is asked for because the message itself carries only 16 bits of it.
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(hwnd, bar, &info);
      *pos = info.nTrackPos;
      break;
    }
    case SB_TOP: *pos = 0; break;
    // Past any real limit; ClampScroll below brings it down to the last full page.
    case SB_BOTTOM: *pos = 1 << 30; break;
    // Codes that move nothing, such as the end of a scroll, cause no repaint.
    default: return;
  }
  ClampScroll(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateScrollBars(hwnd, s);
}

}  // namespace listview
