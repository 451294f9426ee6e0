// The tab control's items, layout, drawing and clicks.
#include "platform/win32/comctl/tab_control.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Keeps a single row of tabs and derives its geometry in one place. LayOutTabs turns items, font,
// images, padding and fixed size into rects and rowHeight, which drawing, hit tests,
// TCM_GETITEMRECT and TCM_ADJUSTRECT then read. A change to those inputs therefore goes through
// RelayOutTabs, while a change of selection alone needs just a repaint. A click runs from TabAt
// through the parent's consent to the new selection and a second notification.
struct TabItem {
  std::string text;
  int image = -1;
  LPARAM data = 0;
};

// After a layout, rects has one entry per item under the same index. The selection is -1 when
// there are no tabs. Font and image list belong to the caller; destroying the control frees
// neither.
struct TabControlState {
  std::vector<TabItem> items;
  std::vector<RECT> rects;
  int selected = -1;
  HIMAGELIST images = nullptr;
  SIZE fixed{0, 0};  // TCM_SETITEMSIZE: width for TCS_FIXEDWIDTH, height when not 0
  SIZE padding{kTabDefaultPaddingX, kTabDefaultPaddingY};
  HFONT font = nullptr;
  // Computed by LayOutTabs; 0 until WM_CREATE has run it.
  int rowHeight = 0;
};

// Null outside the span from WM_NCCREATE to WM_NCDESTROY, which the procedure tests before using
// it.
TabControlState *TabStateOf(HWND hwnd) { return reinterpret_cast<TabControlState *>(GetWindowLongPtrA(hwnd, 0)); }

// The standard font is created once and shared by tab controls that were given none.
HFONT TabFont(const TabControlState &tabs) {
  static HFONT standard = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  return tabs.font ? tabs.font : standard;
}

// Must run after a change to anything it reads, since the stored rectangles are not checked for
// age. With padding 6 by 3 and a font 13 high, a text 40 wide makes a tab 52 wide and 19 high,
// from x 2 to 54 and y 2 to 21; the next one starts at 54.
void LayOutTabs(HWND hwnd, TabControlState &tabs) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, TabFont(tabs));
  TEXTMETRICA metrics{};
  GetTextMetrics(dc, &metrics);
  int imageX = 0, imageY = 0;
  if (tabs.images) ImageList_GetIconSize(tabs.images, &imageX, &imageY);
  // A set height replaces the computed one outright; otherwise the taller of text and image
  // decides.
  tabs.rowHeight = tabs.fixed.cy > 0 ? tabs.fixed.cy : std::max<int>(metrics.tmHeight, imageY) + 2 * tabs.padding.cy;
  // The style alone is not enough: until a width above 0 has been set, tabs are still measured by
  // their text.
  const bool fixedWidth = (GetWindowLongPtrA(hwnd, GWL_STYLE) & TCS_FIXEDWIDTH) && tabs.fixed.cx > 0;
  tabs.rects.clear();
  int x = kTabRowTop;
  for (const TabItem &item : tabs.items) {
    int width;
    if (fixedWidth) {
      width = tabs.fixed.cx;
    } else {
      SIZE text{0, 0};
      GetTextExtentPoint32(dc, item.text.c_str(), int(item.text.size()), &text);
      width = text.cx + 2 * tabs.padding.cx;
      // One more padding separates image and text. PaintTabs advances by the same amount, so the
      // two must change together.
      if (tabs.images && item.image >= 0) width += imageX + tabs.padding.cx;
    }
    tabs.rects.push_back(RECT{x, kTabRowTop, x + width, kTabRowTop + tabs.rowHeight});
    x += width;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
}

// The page rectangle of a window rectangle (or the reverse).
void AdjustTabRect(const TabControlState &tabs, bool larger, RECT &r) {
  // With a row height of 19 this is 2 + 19 + 4 = 25, so a window rectangle 0, 0, 200, 100 becomes
  // the page 4, 25, 196, 96; the larger branch reverses it exactly.
  const int top = kTabRowTop + tabs.rowHeight + kTabPageInset;
  if (larger) {
    r.left -= kTabPageInset;
    r.right += kTabPageInset;
    r.top -= top;
    r.bottom += kTabPageInset;
  } else {
    r.left += kTabPageInset;
    r.right -= kTabPageInset;
    r.top += top;
    r.bottom -= kTabPageInset;
  }
}

// The header may live on the stack because SendMessageA returns after the parent has handled it.
// The parent's answer matters for TCN_SELCHANGING.
LRESULT NotifyTabParent(HWND hwnd, UINT code) {
  NMHDR header{hwnd, UINT_PTR(GetDlgCtrlID(hwnd)), code};
  return SendMessageA(GetParent(hwnd), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void PaintTabs(HWND hwnd, TabControlState &tabs) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  // The frame starts on the row just below the unselected tabs and is drawn before them, so the
  // selected tab can cover part of its top line.
  RECT frame{client.left, kTabRowTop + tabs.rowHeight, client.right, client.bottom};
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT | BF_SOFT);
  HGDIOBJ oldFont = SelectObject(dc, TabFont(tabs));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int imageX = 0, imageY = 0;
  if (tabs.images) ImageList_GetIconSize(tabs.images, &imageX, &imageY);
  // The selected tab last, so it stands over both neighbours.
  std::vector<size_t> order;
  for (size_t i = 0; i < tabs.items.size(); ++i)
    if (int(i) != tabs.selected) order.push_back(i);
  if (tabs.selected >= 0 && size_t(tabs.selected) < tabs.items.size()) order.push_back(size_t(tabs.selected));
  for (size_t i : order) {
    RECT r = tabs.rects[i];
    const bool selected = int(i) == tabs.selected;
    if (selected) {  // the selected tab stands out and joins the page
      // A tab at 2 to 54 by 2 to 21 grows to 0 to 56 by 0 to 22. The extra row at the bottom
      // paints over the frame's top line, and kTabRowTop leaves just the room needed above.
      InflateRect(&r, 2, 0);
      r.top -= 2;
      r.bottom += 1;
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // No bottom edge is drawn, so the tab stays open towards the page.
    DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
    // Cut corners: the edge turns in one pixel at each top corner.
    const RECT cornerLeft{r.left, r.top, r.left + 1, r.top + 1}, cornerRight{r.right - 1, r.top, r.right, r.top + 1};
    const RECT turnLeft{r.left + 1, r.top + 1, r.left + 2, r.top + 2}, turnRight{r.right - 2, r.top + 1, r.right - 1, r.top + 2};
    FillRect(dc, &cornerLeft, GetSysColorBrush(COLOR_BTNFACE));
    FillRect(dc, &cornerRight, GetSysColorBrush(COLOR_BTNFACE));
    FillRect(dc, &turnLeft, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    FillRect(dc, &turnRight, GetSysColorBrush(COLOR_3DDKSHADOW));
    int textLeft = r.left + tabs.padding.cx;
    if (tabs.images && tabs.items[i].image >= 0) {
      ImageList_Draw(tabs.images, tabs.items[i].image, dc, textLeft, r.top + (r.bottom - r.top - imageY) / 2,
                     ILD_TRANSPARENT);
      textLeft += imageX + tabs.padding.cx;
    }
    RECT text{textLeft, r.top, r.right - tabs.padding.cx, r.bottom};
    DrawText(dc, tabs.items[i].text.c_str(), int(tabs.items[i].text.size()), &text,
             DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

// Fields outside the mask keep their values: the defaults for a new tab, the former contents for
// TCM_SETITEMA. The text is copied, so the caller's buffer is free afterwards.
void SetTabItem(TabItem &item, const TCITEMA &from) {
  if ((from.mask & TCIF_TEXT) && from.pszText) item.text = from.pszText;
  if (from.mask & TCIF_IMAGE) item.image = from.iImage;
  if (from.mask & TCIF_PARAM) item.data = from.lParam;
}

// PtInRect leaves out the right and bottom edges, so x 54 between two adjoining tabs belongs to
// the second alone. The laid-out rectangles are tested, without the selected tab's painted growth.
int TabAt(const TabControlState &tabs, POINT at) {
  for (size_t i = 0; i < tabs.rects.size(); ++i)
    if (PtInRect(&tabs.rects[i], at)) return int(i);
  return -1;
}

void RelayOutTabs(HWND hwnd, TabControlState &tabs) {
  LayOutTabs(hwnd, tabs);
  InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT CALLBACK TabControlProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TabControlState *tabs = TabStateOf(hwnd);
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new TabControlState));
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    delete tabs;
    SetWindowLongPtrA(hwnd, 0, 0);
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  if (!tabs) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: LayOutTabs(hwnd, *tabs); return 0;
    case WM_PAINT: PaintTabs(hwnd, *tabs); return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_SETFONT:
      tabs->font = reinterpret_cast<HFONT>(wParam);
      RelayOutTabs(hwnd, *tabs);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(TabFont(*tabs));
    case WM_LBUTTONDOWN: {
      const int hit = TabAt(*tabs, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // A click on the selected tab sends no notification.
      if (hit < 0 || hit == tabs->selected) return 0;
      if (NotifyTabParent(hwnd, TCN_SELCHANGING)) return 0;  // the parent keeps the page
      // Set between the two notifications: the parent reads the old index during TCN_SELCHANGING
      // and the new one during TCN_SELCHANGE.
      tabs->selected = hit;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyTabParent(hwnd, TCN_SELCHANGE);
      return 0;
    }
    case TCM_INSERTITEMA: {
      auto *item = reinterpret_cast<const TCITEMA *>(lParam);
      if (!item) return -1;
      // A position past the end appends.
      const size_t at = std::min<size_t>(wParam, tabs->items.size());
      TabItem made;
      SetTabItem(made, *item);
      tabs->items.insert(tabs->items.begin() + long(at), made);
      // Keeps the same tab selected when one is put in at or before it: with tab 1 selected, an
      // insert at 0 makes it 2.
      if (tabs->selected >= int(at)) ++tabs->selected;
      if (tabs->selected < 0) tabs->selected = 0;  // the first tab is selected
      RelayOutTabs(hwnd, *tabs);
      return LRESULT(at);
    }
    case TCM_DELETEITEM:
      if (wParam >= tabs->items.size()) return FALSE;
      tabs->items.erase(tabs->items.begin() + long(wParam));
      // Deleting the selected tab falls back to tab 0, or -1 when none is left. Deleting an
      // earlier one shifts the index: with 3 selected, deleting 1 gives 2. The parent is not
      // notified.
      if (tabs->selected == int(wParam)) tabs->selected = tabs->items.empty() ? -1 : 0;
      else if (tabs->selected > int(wParam)) --tabs->selected;
      RelayOutTabs(hwnd, *tabs);
      return TRUE;
    case TCM_DELETEALLITEMS:
      tabs->items.clear();
      tabs->selected = -1;
      RelayOutTabs(hwnd, *tabs);
      return TRUE;
    case TCM_GETITEMCOUNT: return LRESULT(tabs->items.size());
    case TCM_GETITEMA:
    case TCM_SETITEMA: {
      auto *item = reinterpret_cast<TCITEMA *>(lParam);
      if (!item || wParam >= tabs->items.size()) return FALSE;
      TabItem &tab = tabs->items[wParam];
      if (message == TCM_SETITEMA) {
        SetTabItem(tab, *item);
        RelayOutTabs(hwnd, *tabs);
        return TRUE;
      }
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // One place is kept for the terminator, so a cchTextMax of 4 copies at most 3 characters.
        const size_t n = std::min<size_t>(tab.text.size(), size_t(item->cchTextMax - 1));
        memcpy(item->pszText, tab.text.data(), n);
        item->pszText[n] = '\0';
      }
      if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
      if (item->mask & TCIF_PARAM) item->lParam = tab.data;
      return TRUE;
    }
    case TCM_GETITEMRECT: {
      auto *out = reinterpret_cast<RECT *>(lParam);
      if (!out || wParam >= tabs->rects.size()) return FALSE;
      *out = tabs->rects[wParam];
      return TRUE;
    }
    case TCM_GETCURSEL: return tabs->selected;
    case TCM_SETCURSEL: {
      // No notifications: the caller changes the page itself.
      const int old = tabs->selected;
      // An index out of range, -1 included, leaves the selection alone.
      if (int(wParam) < 0 || wParam >= tabs->items.size()) return -1;
      tabs->selected = int(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_HITTEST: {
      auto *info = reinterpret_cast<TCHITTESTINFO *>(lParam);
      if (!info) return -1;
      const int hit = TabAt(*tabs, info->pt);
      info->flags = hit < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
      return hit;
    }
    case TCM_ADJUSTRECT:
      if (auto *r = reinterpret_cast<RECT *>(lParam)) AdjustTabRect(*tabs, wParam != 0, *r);
      return 0;
    case TCM_SETITEMSIZE: {
      // Read before the new layout overwrites it. The width reported is the first tab's, or 0
      // without tabs.
      const SIZE old = tabs->rects.empty() ? SIZE{0, tabs->rowHeight}
                                           : SIZE{tabs->rects[0].right - tabs->rects[0].left, tabs->rowHeight};
      // Width in the low word, height in the high one; a height of 0 returns to the computed row
      // height.
      tabs->fixed = SIZE{LOWORD(lParam), HIWORD(lParam)};
      RelayOutTabs(hwnd, *tabs);
      return MAKELONG(old.cx, old.cy);
    }
    case TCM_SETPADDING:
      tabs->padding = SIZE{LOWORD(lParam), HIWORD(lParam)};
      RelayOutTabs(hwnd, *tabs);
      return 0;
    case TCM_GETROWCOUNT: return tabs->items.empty() ? 0 : 1;
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = tabs->images;
      // The former list goes back to the caller, who still owns it.
      tabs->images = reinterpret_cast<HIMAGELIST>(lParam);
      RelayOutTabs(hwnd, *tabs);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(tabs->images);
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterTabControlClass() {
  WNDCLASSA cls{};
  // The frame reaches the client's edges, so a resize has to repaint everything. Tab positions do
  // not depend on the window's size, which is why WM_SIZE needs no layout.
  cls.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  cls.lpfnWndProc = TabControlProcedure;
  cls.cbWndExtra = sizeof(LONG_PTR);
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = WC_TABCONTROLA;
  RegisterClassA(&cls);
}
