// The list view's picture: the header of a report, then each item shown,
// its picture, its label (highlighted when selected, framed when it has the
// focus) and, in a report, its sub-items column by column.
#include <algorithm>

#include "platform/win32/comctl/list_view_state.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"

namespace listview {

namespace {

// The text cut to the width with "..." when it does not fit whole.
std::string FitListText(HDC dc, const std::string &text, int width) {
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
  if (size.cx <= width) return text;
  // Drops one byte at a time from the end, down to the dots alone. When not even those fit, the
  // result is empty and nothing is drawn.
  for (size_t keep = text.size(); keep-- > 0;) {
    const std::string cut = text.substr(0, keep) + "...";
    GetTextExtentPoint32(dc, cut.c_str(), int(cut.size()), &size);
    if (size.cx <= width) return cut;
  }
  return {};
}

void DrawCellText(HDC dc, const std::string &text, RECT cell, int margin, int fmt) {
  cell.left += margin;
  cell.right -= margin;
  // A cell no wider than its two margins has no room for text, as happens when a column is dragged
  // nearly shut.
  if (cell.right <= cell.left) return;
  const std::string shown = FitListText(dc, text, int(cell.right - cell.left));
  const UINT align = fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
  DrawText(dc, shown.c_str(), int(shown.size()), &cell, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void PaintHeader(HWND hwnd, HDC dc, State &s) {
  const int height = HeaderHeight(hwnd, s);
  if (height == 0) return;
  RECT client;
  GetClientRect(hwnd, &client);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int x = -s.scrollX;
  // Runs one past the last column for the filler. The filler test comes first in each expression,
  // so the columns are not indexed at that step.
  for (size_t k = 0; k <= s.columns.size(); ++k) {
    // Past the last column the header goes on as one empty button.
    const bool filler = k == s.columns.size();
    // When the columns already reach past the window the filler has no width of its own, rather
    // than a negative one.
    RECT item{x, 0, filler ? std::max<LONG>(client.right, x) : x + s.columns[k].width, height};
    // Pushes the filler's right border out of the window, so the header seems to run on.
    if (filler) item.right += 2;
    // The pressed look needs both the column and the pointer still over it, so it comes and goes
    // as the pointer leaves and returns during a press.
    const bool pressed = !filler && int(k) == s.headerPressed && s.headerPressedIn;
    if (pressed) {
      FillRect(dc, &item, GetSysColorBrush(COLOR_BTNFACE));
      FrameRect(dc, &item, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
      DrawFrameControl(dc, &item, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
    if (!filler) {
      RECT text = item;
      text.bottom -= 2;
      if (pressed) OffsetRect(&text, 1, 1);
      DrawCellText(dc, s.columns[k].text, text, kListSubItemMargin, s.columns[k].fmt);
      x = int(item.right);
    }
  }
}

struct ItemLook {
  COLORREF text;
  bool filled;
  COLORREF fill;
};

ItemLook LookOf(HWND hwnd, const State &s, const Item &item) {
  const bool always = (GetWindowLongPtrA(hwnd, GWL_STYLE) & LVS_SHOWSELALWAYS) != 0;
  // The order decides: a drop target or a selection in a focused list gets the highlight colours,
  // and an unfocused selection gets the button colour if LVS_SHOWSELALWAYS is set. Otherwise a
  // selected item looks like the rest.
  if ((item.state & LVIS_DROPHILITED) || ((item.state & LVIS_SELECTED) && s.focused))
    return ItemLook{GetSysColor(COLOR_HIGHLIGHTTEXT), true, GetSysColor(COLOR_HIGHLIGHT)};
  if ((item.state & LVIS_SELECTED) && always) return ItemLook{s.textColour, true, GetSysColor(COLOR_BTNFACE)};
  // The window is already filled with its background, so the text's own background is painted only
  // when it differs.
  return ItemLook{s.textColour, s.textBackground != s.background, s.textBackground};
}

void PaintItem(HWND hwnd, HDC dc, State &s, int index, const Metrics &m) {
  RECT icon, label;
  ItemRect(hwnd, s, index, LVIR_ICON, icon);
  ItemRect(hwnd, s, index, LVIR_LABEL, label);
  const DWORD view = ViewOf(hwnd);
  HIMAGELIST images = view == LVS_ICON ? s.normalImages : s.smallImages;
  const int image = images ? ImageOf(hwnd, s, index) : -1;
  // ImageOf and TextOf may ask the parent, whose answer can run code that removes items. The index
  // is therefore tested after each, and the reference to the item is taken only after both.
  if (index >= int(s.items.size())) return;
  if (images && image >= 0) {
    const int ix = view == LVS_ICON ? m.largeX : m.smallX, iy = view == LVS_ICON ? m.largeY : m.smallY;
    // Centred in the icon rectangle: a 16-pixel picture in a 17-pixel row gets an offset of 1 / 2
    // = 0.
    ImageList_Draw(images, image, dc, int(icon.left) + (int(icon.right - icon.left) - ix) / 2,
                   int(icon.top) + (int(icon.bottom - icon.top) - iy) / 2, ILD_TRANSPARENT);
  }
  const std::string text = TextOf(hwnd, s, index, 0);
  if (index >= int(s.items.size())) return;
  const Item &item = s.items[size_t(index)];
  const ItemLook look = LookOf(hwnd, s, item);
  // Outside the large-icon view the highlight covers the text, not the
  // whole column.
  RECT mark = label;
  if (view != LVS_ICON)
    mark.right = std::min<LONG>(label.right, label.left + TextWidth(s, text) + 2 * kListLabelMargin);
  if (look.filled) {
    HBRUSH fill = CreateSolidBrush(look.fill);
    FillRect(dc, &mark, fill);
    DeleteObject(fill);
  }
  SetTextColor(dc, look.text);
  if (view == LVS_ICON) {
    RECT lines = label;
    InflateRect(&lines, -kListLabelMargin, 0);
    lines.top += 1;
    DrawText(dc, text.c_str(), int(text.size()), &lines, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  } else {
    DrawCellText(dc, text, label, kListLabelMargin, LVCFMT_LEFT);
  }
  // Drawn last, over the highlight and text, around the same rectangle as the highlight.
  if ((item.state & LVIS_FOCUSED) && s.focused) DrawFocusRect(dc, &mark);
  if (view != LVS_REPORT) return;
  SetTextColor(dc, s.textColour);
  for (int k = 1; k < int(s.columns.size()); ++k) {
    RECT cell;
    if (!SubItemRect(hwnd, s, index, k, LVIR_BOUNDS, cell)) continue;
    // The column's subItem chooses the text while k chooses the place, so the two need not be
    // equal.
    DrawCellText(dc, TextOf(hwnd, s, index, s.columns[size_t(k)].subItem), cell, kListSubItemMargin,
                 s.columns[size_t(k)].fmt);
    if (index >= int(s.items.size())) return;
  }
}

}  // namespace

void InvalidateItem(HWND hwnd, State &s, int index) {
  RECT bounds;
  if (!ItemRect(hwnd, s, index, LVIR_BOUNDS, bounds)) return;
  RECT client;
  GetClientRect(hwnd, &client);
  // A report row is invalidated across the window, whatever its columns' widths and the sideways
  // scroll.
  if (ViewOf(hwnd) == LVS_REPORT) {
    bounds.left = 0;
    bounds.right = client.right;
  }
  InvalidateRect(hwnd, &bounds, TRUE);
}

void PaintListView(HWND hwnd, State &s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH background = CreateSolidBrush(s.background);
  FillRect(dc, &client, background);
  DeleteObject(background);
  HGDIOBJ oldFont = SelectObject(dc, FontOf(s));
  SetBkMode(dc, TRANSPARENT);
  PaintHeader(hwnd, dc, s);
  const RECT area = ItemsArea(hwnd, s);
  const int saved = SaveDC(dc);
  // Set after the header is painted, so that items scrolled partly out of the area cannot draw
  // over it. RestoreDC takes the clip off again.
  IntersectClipRect(dc, int(area.left), int(area.top), int(area.right), int(area.bottom));
  const Metrics m = MeasureView(s);
  const DWORD view = ViewOf(hwnd);
  int first = 0, last = int(s.items.size());
  if (view == LVS_REPORT) {
    first = s.top;
    // One row more than a full page, for the row cut off at the bottom edge.
    last = std::min(last, s.top + RowsPerColumn(hwnd, s) + 1);
  } else if (view == LVS_LIST) {
    const int rows = RowsPerColumn(hwnd, s);
    first = s.top * rows;
    // Likewise one more column, for the one cut off at the right.
    last = std::min(last, first + (int(area.right) / CellWidth(hwnd, s, m) + 1) * rows);
  }
  // The count is read again at each step because painting an item can let the parent remove
  // others.
  for (int k = first; k < last && k < int(s.items.size()); ++k) {
    RECT bounds, visible;
    ItemRect(hwnd, s, k, LVIR_BOUNDS, bounds);
    // Without columns a row has no width, and IntersectRect would report it as not visible; one
    // pixel lets it through.
    if (view == LVS_REPORT) bounds.right = std::max(bounds.right, bounds.left + 1);
    if (!IntersectRect(&visible, &bounds, &area)) continue;
    PaintItem(hwnd, dc, s, k, m);
  }
  RestoreDC(dc, saved);
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

}  // namespace listview
