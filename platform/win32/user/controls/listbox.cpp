// The LISTBOX class: items with text, data, height and a selected flag;
// sorting by the locale's caseless collation (or by WM_COMPAREITEM for
// owner-drawn items without strings); single, multiple and extended
// selection; owner draw (fixed and variable heights) through
// WM_MEASUREITEM and WM_DRAWITEM; prefix search by typed characters; tab
// stops; the horizontal extent; LB_DIR filling from the file system. The
// combo box's drop list is a list box too: then its owner draws and hears
// of it in the combo box's name.
#include "platform/win32/user/controls/listbox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/find_files.h"
#include "platform/win32/kernel/volumes.h"
#include "platform/win32/nls/compare_string.h"
#include "platform/win32/user/controls/control_base.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Implements the list box window procedure over a ListState that StateOf fetches for a window
// handle. Messages arrive in ListBoxWndProc, which works out the item index and hands the work to
// helpers that change the items, the selection or the scroll position, then refresh the scroll
// bars and invalidate the window. Painting happens later, in WM_PAINT, starting from the top item.
// User input by key, click or typed character goes through Choose, which applies the selection
// model and notifies the parent, while LB_SETCURSEL and its like change the state without a
// notice. Owner-draw questions go to the parent, or to the combo box's parent when a combo is
// attached, so the combo must be known before creation measures items.
struct Item {
  std::string text;
  ULONG_PTR data = 0;
  int height = 0;
  bool selected = false;
};

// Per-window state, reached through StateOf. Item indices here are zero-based and -1 means none,
// so code that inserts, erases or clears items has to keep current and top in step with the
// vector.
struct ListState : ControlBase {
  std::vector<Item> items;
  int current = -1;  // the selection of a single-selection list; the caret of the others
  // The fixed end of a Shift range in extended selection; Choose sets it on a plain or Ctrl click
  // and leaves it alone while Shift extends.
  int anchor = -1;
  // Index of the first item drawn, not a pixel offset; SetTop keeps it between 0 and MaxTop.
  int top = 0;
  // Height shared by the items, in pixels. With LBS_OWNERDRAWVARIABLE it is the default offered to
  // the owner and the fallback for an index without an item.
  int itemHeight = 0;
  int horizontalExtent = 0;
  int left = 0;  // how far the items are scrolled to the left (with a horizontal extent)
  // The scroll bars the list was made with: the window's style bits come and
  // go as the bars are needed, so they cannot say whether to show them again.
  bool verticalBar = false;
  bool horizontalBar = false;
  std::vector<int> tabStops;  // in dialog units, as LB_SETTABSTOPS gives them
  HWND combo = nullptr;       // the combo box this list drops from
  // True while a list without a combo holds the mouse capture after a press, so that moves drag
  // the selection.
  bool tracking = false;
  bool focused = false;
};

DWORD Style(HWND hwnd) { return StyleOf(hwnd); }
bool OwnerDraw(HWND hwnd) { return (Style(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// A list that is not owner-drawn holds strings whatever its style says; LBS_HASSTRINGS matters
// just for owner-drawn ones. Without strings the item's data takes the place of its text in
// inserting, finding and reading.
bool HasStrings(HWND hwnd) { return !OwnerDraw(hwnd) || (Style(hwnd) & LBS_HASSTRINGS); }
bool MultiSelect(HWND hwnd) { return (Style(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
int Count(const ListState &s) { return static_cast<int>(s.items.size()); }

// Where owner-draw questions and notices go, and under which type and id.
HWND Owner(HWND hwnd, const ListState &s) { return s.combo ? GetParent(s.combo) : GetParent(hwnd); }
UINT OwnerType(const ListState &s) { return s.combo ? ODT_COMBOBOX : ODT_LISTBOX; }
UINT OwnerId(HWND hwnd, const ListState &s) { return static_cast<UINT>(GetDlgCtrlID(s.combo ? s.combo : hwnd)); }
// The control the owner-draw records name: a combo box's list is its combo
// box, as the owner knows it.
HWND OwnerControl(HWND hwnd, const ListState &s) { return s.combo ? s.combo : hwnd; }

// A combo box hears every notice through WM_COMMAND, without regard to LBS_NOTIFY; otherwise the
// parent hears of it when the list has that style. The send is synchronous, so callers finish
// changing the state first.
void Notify(HWND hwnd, const ListState &s, int code) {
  if (s.combo)
    SendMessageA(s.combo, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), static_cast<WORD>(code)),
                 reinterpret_cast<LPARAM>(hwnd));
  else if (Style(hwnd) & LBS_NOTIFY)
    NotifyParent(hwnd, code);
}

// An index outside the list gets the shared height instead of reading past the vector;
// LB_GETITEMRECT on an empty list depends on this.
int HeightOf(HWND hwnd, const ListState &s, int index) {
  if ((Style(hwnd) & LBS_OWNERDRAWVARIABLE) && index >= 0 && index < Count(s))
    return s.items[static_cast<size_t>(index)].height;
  return s.itemHeight;
}

void ListboxRedraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Counts items from the top one that at least start inside the client area, so a partly shown last
// item counts too. With 16-pixel items in 100 pixels the answer is 7. It is at least 1, so paging
// always moves.
int VisibleCount(HWND hwnd, const ListState &s) {
  RECT client;
  GetClientRect(hwnd, &client);
  int y = 0, n = 0;
  for (int i = s.top; i < Count(s) && y < client.bottom; ++i, ++n) y += HeightOf(hwnd, s, i);
  return std::max(n, 1);
}

void UpdateScrollBar(HWND hwnd, const ListState &s) {
  // Without this flag Windows hides a bar that has nothing to scroll; with it the bar stays and is
  // greyed.
  const UINT disable = (Style(hwnd) & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
  if (s.verticalBar) {
    RECT client;
    GetClientRect(hwnd, &client);
    // A scroll bar's last position is max - page + 1. For 20 items of 16 pixels in a 100-pixel
    // client, max is 19 and page is 6, so the thumb stops at 14, the same top index that MaxTop
    // gives.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | disable, 0, std::max(0, Count(s) - 1),
                    static_cast<UINT>(std::max(1, client.bottom / std::max(1, s.itemHeight))), s.top, 0};
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
  }
  if (s.horizontalBar) {
    // Measured after the vertical bar took its room.
    RECT client;
    GetClientRect(hwnd, &client);
    // Works in pixels: an extent of 500 in a client 200 wide gives max 499 and page 200, so the
    // last position is 300, which is also the limit in SetLeft.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | disable, 0,
                    std::max(0, s.horizontalExtent - 1), static_cast<UINT>(std::max<LONG>(1, client.right)), s.left, 0};
    SetScrollInfo(hwnd, SB_HORZ, &info, TRUE);
  }
}

// A list box shows whole items only: unless made with LBS_NOINTEGRALHEIGHT
// (or with items of their own heights) it trims its height to the last item
// that fits whole. A combo box sizes its dropped list itself.
void KeepWholeItems(HWND hwnd, const ListState &s) {
  const DWORD style = Style(hwnd);
  if ((style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) || (s.combo && (style & WS_POPUP)) || s.itemHeight <= 0)
    return;
  RECT client, window;
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &window);
  // At least one item is kept, so a client lower than one item grows instead of shrinking to
  // nothing. A client of 100 with 16-pixel items gives 6 * 16 = 96, and the window loses 4 pixels;
  // a client of 10 gives 16, and it gains 6.
  const int whole = std::max(1, int(client.bottom) / s.itemHeight) * s.itemHeight;
  // This also ends the recursion: SetWindowPos brings a WM_SIZE that calls here again, and by then
  // the height is normally a whole number of items.
  if (whole == client.bottom) return;
  SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top - (client.bottom - whole),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Scrolls the items sideways, within the horizontal extent.
void SetLeft(HWND hwnd, ListState &s, int left) {
  RECT client;
  GetClientRect(hwnd, &client);
  // The inner max keeps the upper bound from going below zero when the extent is narrower than the
  // client, since std::clamp needs ordered bounds.
  left = std::clamp(left, 0, std::max(0, s.horizontalExtent - int(client.right)));
  if (left == s.left) return;
  s.left = left;
  UpdateScrollBar(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The last top index that still fills the list: the items from it to the
// end fit the client area, so the list never scrolls past its end.
int MaxTop(HWND hwnd, const ListState &s) {
  RECT client;
  GetClientRect(hwnd, &client);
  // Walks back from the end, taking items while they fit. With 20 items of 16 pixels and 100 of
  // room it takes six, leaving 4 pixels, and top ends at 14.
  int room = client.bottom, top = Count(s);
  while (top > 0 && room - HeightOf(hwnd, s, top - 1) >= 0) room -= HeightOf(hwnd, s, --top);
  // If even the last item is taller than the client, the loop takes nothing and top equals the
  // count; the min brings it back to the last item. The inner max gives 0 for an empty list.
  return std::min(top, std::max(0, Count(s) - 1));
}

// The one place scrolling requests are clamped, so callers may pass any index, negative or past
// the end. An unchanged top returns early, without refreshing the scroll bar or repainting.
void SetTop(HWND hwnd, ListState &s, int top) {
  top = std::clamp(top, 0, MaxTop(hwnd, s));
  if (top == s.top) return;
  s.top = top;
  UpdateScrollBar(hwnd, s);
  ListboxRedraw(hwnd);
}

// Scrolls as little as shows the whole item.
void MakeVisible(HWND hwnd, ListState &s, int index) {
  if (index < 0 || index >= Count(s)) return;
  if (index < s.top) return SetTop(hwnd, s, index);
  RECT client;
  GetClientRect(hwnd, &client);
  // Adds up the heights from top through index, then drops items from the top until the rest fit.
  // With a 48-pixel client, 16-pixel items, top 0 and index 5, the sum goes 96, 80, 64, 48 and top
  // becomes 3. The test against index stops the loop when the item alone is taller than the
  // client.
  int top = s.top, bottom = 0;
  for (int i = top; i <= index; ++i) bottom += HeightOf(hwnd, s, i);
  while (bottom > client.bottom && top < index) bottom -= HeightOf(hwnd, s, top++);
  SetTop(hwnd, s, top);
}

// The index a new item takes: at the end, or in collation order.
int SortedPosition(HWND hwnd, const ListState &s, const Item &item) {
  int n = Count(s);
  if (!(Style(hwnd) & LBS_SORT)) return n;
  for (int i = 0; i < n; ++i) {
    const Item &other = s.items[static_cast<size_t>(i)];
    int order;
    if (HasStrings(hwnd)) {
      order = lstrcmpiA(item.text.c_str(), other.text.c_str());
    } else {
      // The new item has no index yet, so its id is sent as -1 and the owner must compare by the
      // data values.
      COMPAREITEMSTRUCT compare{OwnerType(s), OwnerId(hwnd, s), OwnerControl(hwnd, s), static_cast<UINT>(-1), item.data,
                                static_cast<UINT>(i), other.data, 0};
      order = static_cast<int>(SendMessageA(Owner(hwnd, s), WM_COMPAREITEM, compare.CtlID,
                                            reinterpret_cast<LPARAM>(&compare)));
    }
    if (order < 0) return i;
  }
  return n;
}

// Adds one item and returns the index it got. The text is copied, so the caller's buffer need not
// outlive the call. An index of -1 or past the end appends, and with sorted set the index passed
// in is ignored.
int Insert(HWND hwnd, ListState &s, int index, LPARAM lParam, bool sorted) {
  Item item;
  if (HasStrings(hwnd))
    item.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
  else
    item.data = static_cast<ULONG_PTR>(lParam);
  if (sorted) index = SortedPosition(hwnd, s, item);
  if (index < 0 || index > Count(s)) index = Count(s);
  // The owner is asked for the height before the item enters the vector, using the index it is
  // about to take, so the list is never laid out with an unmeasured item.
  if (Style(hwnd) & LBS_OWNERDRAWVARIABLE) {
    MEASUREITEMSTRUCT measure{OwnerType(s), OwnerId(hwnd, s), static_cast<UINT>(index), 0,
                              static_cast<UINT>(s.itemHeight), static_cast<ULONG_PTR>(lParam)};
    SendMessageA(Owner(hwnd, s), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    item.height = static_cast<int>(measure.itemHeight);
  }
  s.items.insert(s.items.begin() + index, std::move(item));
  // The two tests together move current along with its item in either selection mode: inserting at
  // 2 while current is 4 makes it 5. A current of -1 stays as it is, because index is never
  // negative here.
  if (!MultiSelect(hwnd) && s.current >= index) ++s.current;
  if (MultiSelect(hwnd) && s.current >= index && s.current >= 0) ++s.current;
  UpdateScrollBar(hwnd, s);
  ListboxRedraw(hwnd);
  return index;
}

// Owners that keep their own data behind an item use this message to release it, so it must be
// sent while the item is still in the vector. Lists that hold strings get no notice.
void DeleteItemNotice(HWND hwnd, const ListState &s, int index) {
  if (!OwnerDraw(hwnd) || HasStrings(hwnd)) return;
  DELETEITEMSTRUCT gone{OwnerType(s), OwnerId(hwnd, s), static_cast<UINT>(index), OwnerControl(hwnd, s),
                        s.items[static_cast<size_t>(index)].data};
  SendMessageA(Owner(hwnd, s), WM_DELETEITEM, gone.CtlID, reinterpret_cast<LPARAM>(&gone));
}

void Erase(HWND hwnd, ListState &s, int index) {
  DeleteItemNotice(hwnd, s, index);
  s.items.erase(s.items.begin() + index);
  // Erasing the current item leaves none current; erasing one before it shifts it down, so current
  // 5 becomes 4 when item 2 goes.
  if (s.current == index) s.current = -1;
  else if (s.current > index) --s.current;
  // Later code starts walking the vector at top, so top must stay a valid index, or 0 once the
  // list is empty.
  if (s.top >= Count(s)) s.top = std::max(0, Count(s) - 1);
  UpdateScrollBar(hwnd, s);
  ListboxRedraw(hwnd);
}

// Notices go out for the items in order before the vector is cleared. It also serves window
// destruction, where the owner must still hear of the remaining items.
void Reset(HWND hwnd, ListState &s) {
  for (int i = 0; i < Count(s); ++i) DeleteItemNotice(hwnd, s, i);
  s.items.clear();
  s.current = s.anchor = -1;
  s.top = 0;
  UpdateScrollBar(hwnd, s);
  ListboxRedraw(hwnd);
}

// LB_FINDSTRING(EXACT): caseless, starting after `after`, wrapping round.
int Find(HWND hwnd, const ListState &s, int after, LPCSTR wanted, bool exact) {
  int n = Count(s);
  if (n == 0) return LB_ERR;
  std::string key = wanted ? wanted : "";
  for (int step = 1; step <= n; ++step) {
    // Adding step before the modulo makes the starting item the last one tried. With n = 3 and
    // after = 1 the order is 2, 0, 1; a negative after starts at item 0.
    int i = ((after < 0 ? -1 : after) + step) % n;
    const Item &item = s.items[static_cast<size_t>(i)];
    if (!HasStrings(hwnd)) {
      // Without strings there is nothing to compare as text, so the pointer argument itself is
      // matched against the item's data.
      if (item.data == reinterpret_cast<ULONG_PTR>(wanted)) return i;
      continue;
    }
    // The prefix search cuts the item to the key's length before comparing: for the key "ap",
    // "Apple" is compared as "Ap" and matches. An item shorter than the key is compared whole.
    if (exact ? lstrcmpiA(item.text.c_str(), key.c_str()) == 0
              : CompareStringA(0, NORM_IGNORECASE, item.text.c_str(),
                               static_cast<int>(std::min(item.text.size(), key.size())), key.c_str(),
                               static_cast<int>(key.size())) == CSTR_EQUAL)
      return i;
  }
  return LB_ERR;
}

// Selects one item and clears the rest. An index of -1 matches no item, so it clears the whole
// selection, and MakeVisible then ignores it. No notice is sent from here.
void SelectOnly(HWND hwnd, ListState &s, int index) {
  for (int i = 0; i < Count(s); ++i) s.items[static_cast<size_t>(i)].selected = i == index;
  s.current = index;
  MakeVisible(hwnd, s, index);
  ListboxRedraw(hwnd);
}

// Takes its ends in either order and includes both; the bounds are cut to the list, so callers may
// pass ranges that reach outside it.
void SelectRange(ListState &s, int from, int to, bool on) {
  if (from > to) std::swap(from, to);
  for (int i = std::max(0, from); i <= to && i < Count(s); ++i) s.items[static_cast<size_t>(i)].selected = on;
}

// Looks at the vertical position alone and answers -1 above the client or below the last item.
// With 16-pixel items and top 3, y = 20 falls in item 4.
int ItemFromPoint(HWND hwnd, const ListState &s, POINT p) {
  if (p.y < 0) return -1;
  int y = 0;
  for (int i = s.top; i < Count(s); ++i) {
    y += HeightOf(hwnd, s, i);
    if (p.y < y) return i;
  }
  return -1;
}

RECT ItemRect(HWND hwnd, const ListState &s, int index) {
  RECT client;
  GetClientRect(hwnd, &client);
  // Measures from the top item, so items scrolled off above get negative positions: with top 3 and
  // 16-pixel items, item 1 starts at -32. The width covers the horizontal extent, shifted by the
  // sideways scroll.
  int y = 0;
  if (index >= s.top)
    for (int i = s.top; i < index; ++i) y += HeightOf(hwnd, s, i);
  else
    for (int i = index; i < s.top; ++i) y -= HeightOf(hwnd, s, i);
  return RECT{-s.left, y, std::max(client.right, s.horizontalExtent) - s.left, y + HeightOf(hwnd, s, index)};
}

// A click or a key chose `index`: the selection model decides what changes.
void Choose(HWND hwnd, ListState &s, int index, bool shift, bool control, bool byMouse) {
  if (index < 0 || index >= Count(s) || (Style(hwnd) & LBS_NOSEL)) return;
  DWORD style = Style(hwnd);
  if (style & LBS_MULTIPLESEL) {
    // In a multiple-selection list a click toggles the item, while a key just moves the caret.
    // OnKey passes byMouse as true for the space bar to get the toggle.
    if (byMouse) s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
    s.current = index;
  } else if (style & LBS_EXTENDEDSEL) {
    // Shift selects from the anchor to this item and leaves the anchor, so a second Shift click
    // reshapes the same range. With anchor 2, a click on 5 selects 2 to 5, and a later one on 3
    // leaves 2 to 3. Holding Ctrl as well keeps what was selected outside the range.
    if (shift) {
      if (s.anchor < 0) s.anchor = index;
      if (!control) SelectRange(s, 0, Count(s) - 1, false);
      SelectRange(s, s.anchor, index, true);
    } else if (control && byMouse) {
      s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
      // A plain or Ctrl click makes this item the start of the next Shift range. Ctrl with a key
      // falls through these branches and moves the caret alone.
      s.anchor = index;
    } else if (!control) {
      SelectRange(s, 0, Count(s) - 1, false);
      s.items[static_cast<size_t>(index)].selected = true;
      s.anchor = index;
    }
    s.current = index;
  } else {
    SelectOnly(hwnd, s, index);
  }
  MakeVisible(hwnd, s, index);
  ListboxRedraw(hwnd);
  // Sent last, so that a parent asking for the selection in its handler sees the new one. It is
  // sent even when the same item was chosen again.
  Notify(hwnd, s, LBN_SELCHANGE);
}

// Draws one item into a DC whose font and colours Paint has set up. An owner-drawn item is left
// wholly to the owner, including highlight and focus.
void DrawItem(HWND hwnd, HDC dc, const ListState &s, int index, const RECT &rect) {
  const Item &item = s.items[static_cast<size_t>(index)];
  bool caret = s.focused && index == s.current;
  if (OwnerDraw(hwnd)) {
    UINT state = (item.selected ? ODS_SELECTED : 0u) | (caret ? ODS_FOCUS : 0u) |
                 (IsWindowEnabled(hwnd) ? 0u : static_cast<UINT>(ODS_DISABLED));
    DRAWITEMSTRUCT draw{OwnerType(s), OwnerId(hwnd, s), static_cast<UINT>(index), ODA_DRAWENTIRE, state,
                        OwnerControl(hwnd, s), dc, rect, HasStrings(hwnd) ? 0 : item.data};
    if (HasStrings(hwnd)) draw.itemData = item.data;
    SendMessageA(Owner(hwnd, s), WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
    return;
  }
  COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
  if (item.selected) {
    FillRect(dc, &rect, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  // Keeps the text output from painting its own background box over the highlight or the list's
  // background.
  SetBkMode(dc, TRANSPARENT);
  if (Style(hwnd) & LBS_USETABSTOPS) {
    std::vector<int> stops;
    // A dialog unit is a quarter of the base width, hence 6 / 4 = 3 / 2: a stop at 32 units
    // becomes 48 pixels.
    for (int stop : s.tabStops) stops.push_back(stop * 3 / 2);  // dialog units at the 6-pixel base width
    TabbedTextOut(dc, rect.left + 2, rect.top, item.text.c_str(), static_cast<int>(item.text.size()),
                  static_cast<int>(stops.size()), stops.empty() ? nullptr : stops.data(), rect.left + 2);
  } else {
    TextOut(dc, rect.left + 2, rect.top, item.text.c_str(), static_cast<int>(item.text.size()));
  }
  // The following items use the same DC, so the highlight colour must not carry over to them.
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  if (caret) DrawFocusRect(dc, &rect);
}

void Paint(HWND hwnd, HDC dc, ListState &s) {
  RECT client;
  GetClientRect(hwnd, &client);
  ControlFontScope font(hwnd, dc);
  HBRUSH background = ControlColors(s.combo ? s.combo : hwnd, dc, WM_CTLCOLORLISTBOX);
  // The whole client is filled first, because WM_ERASEBKGND is answered without erasing; space
  // below the last item would otherwise keep old pixels.
  FillRect(dc, &client, background);
  for (int i = s.top; i < Count(s); ++i) {
    RECT rect = ItemRect(hwnd, s, i);
    if (rect.top >= client.bottom) break;
    DrawItem(hwnd, dc, s, i, rect);
  }
}

// Order matters: the bars are noted from the style before UpdateScrollBar can change it, and the
// item height must be final before the window is trimmed to whole items.
void OnCreate(HWND hwnd, ListState &s) {
  s.verticalBar = (Style(hwnd) & WS_VSCROLL) != 0;
  s.horizontalBar = (Style(hwnd) & WS_HSCROLL) != 0;
  s.itemHeight = ControlLineHeight(hwnd);
  // Fixed-height owners are asked once, here, with the font's line height as the starting value,
  // which stays if they don't change it. Variable-height owners are asked for each item in Insert.
  if (Style(hwnd) & LBS_OWNERDRAWFIXED) {
    MEASUREITEMSTRUCT measure{OwnerType(s), OwnerId(hwnd, s), 0, 0, static_cast<UINT>(s.itemHeight), 0};
    SendMessageA(Owner(hwnd, s), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    s.itemHeight = static_cast<int>(measure.itemHeight);
  }
  KeepWholeItems(hwnd, s);
  UpdateScrollBar(hwnd, s);
}

// Adds the names LB_DIR asks for: files whose attributes the flags allow
// (only those with DDL_EXCLUSIVE), directories as "[name]", drives as
// "[-x-]". Answers the index of the last name added.
LRESULT Directory(HWND hwnd, ListState &s, UINT flags, LPCSTR pattern) {
  int last = LB_ERR;
  DWORD wantedAttributes = flags & 0x37;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern ? pattern : "*.*", &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // In a do-while loop, continue goes to the FindNextFileA test, so a skipped name still moves
      // the search on.
      if (name == ".") continue;
      // Read-only, hidden and system files show only when the flags name
      // their attribute; with DDL_EXCLUSIVE only files having a named one.
      DWORD special = found.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
      bool take;
      if (directory)
        take = (flags & DDL_DIRECTORY) != 0;
      else if (flags & DDL_EXCLUSIVE)
        take = (found.dwFileAttributes & wantedAttributes) != 0;
      else
        take = (special & ~wantedAttributes) == 0;
      if (!take) continue;
      std::string shown = directory ? "[" + name + "]" : name;
      // In a sorted list this is the place the name was sorted into, so the value returned need
      // not be the highest index.
      last = Insert(hwnd, s, -1, reinterpret_cast<LPARAM>(shown.c_str()), true);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  if (flags & DDL_DRIVES) {
    DWORD drives = GetLogicalDrives();
    for (int d = 0; d < 26; ++d)
      if (drives & (1u << d)) {
        // Bit 0 is drive a, so bit 2 gives "[-c-]".
        std::string shown = std::string("[-") + static_cast<char>('a' + d) + "-]";
        last = Insert(hwnd, s, -1, reinterpret_cast<LPARAM>(shown.c_str()), true);
      }
  }
  return last;
}

// Turns a key into a movement of the caret or selection. Answers false for keys it doesn't use and
// for an empty list.
bool OnKey(HWND hwnd, ListState &s, WPARAM key) {
  bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  if (Style(hwnd) & LBS_WANTKEYBOARDINPUT) {
    LRESULT answer = SendMessageA(Owner(hwnd, s), WM_VKEYTOITEM, MAKEWPARAM(static_cast<WORD>(key), static_cast<WORD>(s.current)),
                                  reinterpret_cast<LPARAM>(hwnd));
    // The owner answers -2 when it has dealt with the key itself, an index to have that item
    // chosen, or -1 to let the list act as usual. Choose ignores an index past the end.
    if (answer == -2) return true;
    if (answer >= 0) {
      Choose(hwnd, s, static_cast<int>(answer), false, false, false);
      return true;
    }
  }
  int n = Count(s);
  if (n == 0) return false;
  // One item fewer than are visible, so a page step keeps an item of the previous page in view as
  // context.
  int page = std::max(1, VisibleCount(hwnd, s) - 1);
  int to;
  switch (key) {
    case VK_UP: to = std::max(0, s.current - 1); break;
    case VK_DOWN: to = std::min(n - 1, s.current + 1); break;
    case VK_PRIOR: to = std::max(0, s.current - page); break;
    case VK_NEXT: to = std::min(n - 1, s.current + page); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
      if (Style(hwnd) & LBS_MULTIPLESEL && s.current >= 0) Choose(hwnd, s, s.current, false, false, true);
      return true;
    default: return false;
  }
  if (s.current < 0) to = 0;
  // Movement in a multiple-selection list touches no item's selected flag, so the parent gets no
  // LBN_SELCHANGE.
  if (Style(hwnd) & LBS_MULTIPLESEL) {
    s.current = to;
    MakeVisible(hwnd, s, to);
    ListboxRedraw(hwnd);
    return true;
  }
  Choose(hwnd, s, to, shift, control, false);
  return true;
}

}  // namespace

// Ties an existing list to its combo box; from then on notices go to the combo and owner-draw
// messages to the combo's parent. Does nothing if the window has no list state.
void AttachListToCombo(HWND list, HWND combo) {
  if (ListState *s = StateOf<ListState>(list)) s->combo = combo;
}

LRESULT CALLBACK ListBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The owner must get its WM_DELETEITEM messages while the state still exists, so the list is
  // emptied before HandleControlLife sees the message.
  if (message == WM_NCDESTROY)
    if (ListState *s = StateOf<ListState>(hwnd)) Reset(hwnd, *s);
  if (HandleControlLife<ListState>(hwnd, message, wParam, lParam, &result)) {
    if (message == WM_SETFONT) {
      ListState *s = StateOf<ListState>(hwnd);
      // Owner-drawn lists keep the height their owner gave; the others follow the new font, and
      // the window is then trimmed again to whole items.
      if (!OwnerDraw(hwnd)) s->itemHeight = ControlLineHeight(hwnd);
      KeepWholeItems(hwnd, *s);
    }
    return result;
  }
  ListState *state = StateOf<ListState>(hwnd);
  if (!state) return DefWindowProcA(hwnd, message, wParam, lParam);
  ListState &s = *state;
  int n = Count(s);
  // Worked out for all messages, though it means something only where wParam carries an index.
  // Going through LONG_PTR keeps a wParam of -1 as -1.
  int index = static_cast<int>(static_cast<LONG_PTR>(wParam));
  bool valid = index >= 0 && index < n;
  switch (message) {
    case WM_CREATE: {
      auto *create = reinterpret_cast<const CREATESTRUCTA *>(lParam);
      // The creation parameter is read as a combo box handle for popup lists alone; a child list
      // may be given a parameter with another meaning. It is set before OnCreate, which may
      // already have to ask the owner for a height.
      if (create && create->lpCreateParams && (Style(hwnd) & WS_POPUP))
        s.combo = static_cast<HWND>(create->lpCreateParams);
      OnCreate(hwnd, s);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    // Without LBS_SORT, SortedPosition answers the end of the list, so this one call covers both
    // sorted and unsorted lists.
    case LB_ADDSTRING: return Insert(hwnd, s, -1, lParam, true);
    case LB_INSERTSTRING: return Insert(hwnd, s, index, lParam, false);
    case LB_DELETESTRING:
      if (!valid) return LB_ERR;
      Erase(hwnd, s, index);
      return Count(s);
    case LB_RESETCONTENT: Reset(hwnd, s); return 0;
    case LB_GETCOUNT: return n;
    case LB_GETTEXT:
      if (!valid || !lParam) return LB_ERR;
      if (!HasStrings(hwnd)) {
        std::memcpy(reinterpret_cast<void *>(lParam), &s.items[static_cast<size_t>(index)].data, sizeof(ULONG_PTR));
        return sizeof(ULONG_PTR);
      }
      // The caller's buffer must hold the text and its terminating zero; the length returned here
      // and by LB_GETTEXTLEN leaves that zero out.
      std::strcpy(reinterpret_cast<char *>(lParam), s.items[static_cast<size_t>(index)].text.c_str());
      return static_cast<LRESULT>(s.items[static_cast<size_t>(index)].text.size());
    case LB_GETTEXTLEN:
      if (!valid) return LB_ERR;
      return HasStrings(hwnd) ? static_cast<LRESULT>(s.items[static_cast<size_t>(index)].text.size())
                              : static_cast<LRESULT>(sizeof(ULONG_PTR));
    case LB_GETITEMDATA: return valid ? static_cast<LRESULT>(s.items[static_cast<size_t>(index)].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid) return LB_ERR;
      s.items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
      return LB_OKAY;
    case LB_SETCURSEL:
      if (MultiSelect(hwnd)) return LB_ERR;
      // An index of -1 is the way to clear the selection, and it also returns LB_ERR, so that
      // answer alone does not mean nothing changed.
      SelectOnly(hwnd, s, valid ? index : -1);
      return valid ? index : LB_ERR;
    case LB_GETCURSEL: return s.current;
    case LB_FINDSTRING: return Find(hwnd, s, index, reinterpret_cast<LPCSTR>(lParam), false);
    case LB_FINDSTRINGEXACT: return Find(hwnd, s, index, reinterpret_cast<LPCSTR>(lParam), true);
    case LB_SELECTSTRING: {
      if (MultiSelect(hwnd)) return LB_ERR;
      int found = Find(hwnd, s, index, reinterpret_cast<LPCSTR>(lParam), false);
      if (found != LB_ERR) SelectOnly(hwnd, s, found);
      return found;
    }
    case LB_GETSEL: return valid ? static_cast<LRESULT>(s.items[static_cast<size_t>(index)].selected) : LB_ERR;
    case LB_SETSEL: {
      if (!MultiSelect(hwnd)) return LB_ERR;
      int at = static_cast<int>(lParam);
      // An lParam of -1 applies the flag to the whole list and leaves the caret where it was; a
      // single item also becomes the caret.
      if (at == -1)
        SelectRange(s, 0, n - 1, wParam != 0);
      else if (at >= 0 && at < n)
        s.items[static_cast<size_t>(at)].selected = wParam != 0;
      else
        return LB_ERR;
      if (at >= 0) s.current = at;
      ListboxRedraw(hwnd);
      return LB_OKAY;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!MultiSelect(hwnd)) return LB_ERR;
      int from = message == LB_SELITEMRANGE ? LOWORD(lParam) : static_cast<int>(wParam);
      int to = message == LB_SELITEMRANGE ? HIWORD(lParam) : static_cast<int>(lParam);
      // The extended form has no on/off argument, so the order of the ends decides: 2 to 5 selects
      // these items, 5 to 2 deselects them. The older form packs both ends into the words of
      // lParam.
      bool on = message == LB_SELITEMRANGE ? wParam != 0 : from <= to;
      SelectRange(s, from, to, on);
      ListboxRedraw(hwnd);
      return LB_OKAY;
    }
    case LB_GETSELCOUNT: {
      if (!MultiSelect(hwnd)) return LB_ERR;
      return std::count_if(s.items.begin(), s.items.end(), [](const Item &i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
      if (!MultiSelect(hwnd)) return LB_ERR;
      auto *out = reinterpret_cast<int *>(lParam);
      int room = static_cast<int>(wParam), written = 0;
      // Writes indices in ascending order and stops at the caller's capacity, so the count
      // returned may be lower than LB_GETSELCOUNT.
      for (int i = 0; i < n && written < room; ++i)
        if (s.items[static_cast<size_t>(i)].selected) out[written++] = i;
      return written;
    }
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX:
      if (index < 0 || (index >= n && n > 0)) return LB_ERR;
      SetTop(hwnd, s, index);
      return LB_OKAY;
    case LB_GETITEMRECT:
      // Item 0 of an empty list is allowed and gives the place a first item would take, at the
      // shared height.
      if (!lParam || (!valid && !(index == 0 && n == 0))) return LB_ERR;
      *reinterpret_cast<RECT *>(lParam) = ItemRect(hwnd, s, index);
      return LB_OKAY;
    case LB_ITEMFROMPOINT: {
      int at = ItemFromPoint(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // The high word says whether the point missed the items; the low word then names the last
      // item, or 0 for an empty list.
      return at < 0 ? MAKELONG(static_cast<WORD>(std::max(0, n - 1)), 1) : MAKELONG(static_cast<WORD>(at), 0);
    }
    case LB_SETITEMHEIGHT: {
      int height = LOWORD(lParam);
      if (height <= 0 || height > 255) return LB_ERR;
      if ((Style(hwnd) & LBS_OWNERDRAWVARIABLE) && valid)
        s.items[static_cast<size_t>(index)].height = height;
      else
        s.itemHeight = height;
      KeepWholeItems(hwnd, s);
      UpdateScrollBar(hwnd, s);
      ListboxRedraw(hwnd);
      return LB_OKAY;
    }
    case LB_GETITEMHEIGHT: return HeightOf(hwnd, s, index);
    case LB_SETHORIZONTALEXTENT:
      s.horizontalExtent = std::max(0, static_cast<int>(wParam));
      // SetLeft returns early when the offset stays the same, so the bar must get its new range
      // here. The call after it pulls the items back if the extent shrank: with a client of 200
      // and left at 300, a new extent of 350 moves left to 150.
      UpdateScrollBar(hwnd, s);
      SetLeft(hwnd, s, s.left);
      return 0;
    case LB_GETHORIZONTALEXTENT: return s.horizontalExtent;
    case LB_SETTABSTOPS: {
      if (!(Style(hwnd) & LBS_USETABSTOPS)) return FALSE;
      s.tabStops.clear();
      // The stops are copied, so the caller's array may go away afterwards. A count of zero leaves
      // none, and DrawItem then passes a null array.
      if (wParam == 1) s.tabStops.push_back(*reinterpret_cast<const int *>(lParam));
      else if (wParam > 1) s.tabStops.assign(reinterpret_cast<const int *>(lParam), reinterpret_cast<const int *>(lParam) + wParam);
      ListboxRedraw(hwnd);
      return TRUE;
    }
    case LB_SETCARETINDEX:
      if (!valid) return LB_ERR;
      s.current = index;
      MakeVisible(hwnd, s, index);
      ListboxRedraw(hwnd);
      return LB_OKAY;
    case LB_GETCARETINDEX: return s.current;
    case LB_SETANCHORINDEX:
      if (!valid) return LB_ERR;
      s.anchor = index;
      return LB_OKAY;
    case LB_GETANCHORINDEX: return s.anchor;
    case LB_DIR: return Directory(hwnd, s, static_cast<UINT>(wParam), reinterpret_cast<LPCSTR>(lParam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (s.combo && (Style(hwnd) & WS_POPUP)) {
        // A dropped list holds the capture: a press outside it closes it.
        RECT client;
        GetClientRect(hwnd, &client);
        if (!PtInRect(&client, point)) {
          CloseComboList(s.combo, false);
          return 0;
        }
      }
      // A combo box's list does not take the focus when clicked.
      if (!s.combo) SetFocus(hwnd);
      int at = ItemFromPoint(hwnd, s, point);
      // The notice is all a double click adds, and the selection is left as the first press made
      // it.
      if (message == WM_LBUTTONDBLCLK && at >= 0) {
        Notify(hwnd, s, LBN_DBLCLK);
        return 0;
      }
      if (at >= 0) Choose(hwnd, s, at, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
      if (!s.combo) {
        SetCapture(hwnd);
        s.tracking = true;
      }
      return 0;
    }
    case WM_LBUTTONUP:
      if (s.tracking) {
        // Cleared before ReleaseCapture, which itself sends WM_CAPTURECHANGED back to this window.
        s.tracking = false;
        ReleaseCapture();
      }
      if (s.combo && (Style(hwnd) & WS_POPUP)) {
        RECT client;
        GetClientRect(hwnd, &client);
        // A release outside the client leaves the dropped list open, so a drag that strays off the
        // list does not end it.
        if (PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) CloseComboList(s.combo, true);
      }
      return 0;
    case WM_MOUSEMOVE:
      if ((s.tracking || (s.combo && (wParam & MK_LBUTTON))) && !MultiSelect(hwnd)) {
        int at = ItemFromPoint(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // The test against current keeps small moves within one item from sending a notice each
        // time. Positions with no item under them change nothing, so dragging past the edge does
        // not scroll.
        if (at >= 0 && at != s.current) Choose(hwnd, s, at, false, false, true);
      }
      return 0;
    case WM_CAPTURECHANGED: s.tracking = false; return 0;
    case WM_KEYDOWN: OnKey(hwnd, s, wParam); return 0;
    case WM_CHAR: {
      char c = static_cast<char>(wParam);
      // Control characters such as Enter, Tab and Escape also arrive as WM_CHAR and must not start
      // a search.
      if (static_cast<unsigned char>(c) < 0x20) return 0;
      if ((Style(hwnd) & LBS_WANTKEYBOARDINPUT) && !HasStrings(hwnd)) {
        LRESULT answer = SendMessageA(Owner(hwnd, s), WM_CHARTOITEM, MAKEWPARAM(static_cast<WORD>(static_cast<unsigned char>(c)), static_cast<WORD>(s.current)),
                                      reinterpret_cast<LPARAM>(hwnd));
        if (answer >= 0) Choose(hwnd, s, static_cast<int>(answer), false, false, false);
        return 0;
      }
      if (!HasStrings(hwnd)) return 0;
      char key[2] = {c, 0};
      // The search begins after the current item, so repeating a letter cycles through its
      // matches: in apple, avocado, banana with apple current, "a" goes to avocado and the next
      // "a" wraps back to apple.
      int found = Find(hwnd, s, s.current, key, false);
      if (found != LB_ERR) Choose(hwnd, s, found, false, false, false);
      return 0;
    }
    case WM_VSCROLL: {
      // The cases need no bounds of their own, since SetTop clamps the result; SB_BOTTOM, for one,
      // asks for the last item and stops at MaxTop.
      int top = s.top;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= VisibleCount(hwnd, s); break;
        case SB_PAGEDOWN: top += VisibleCount(hwnd, s); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = HIWORD(wParam); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = n - 1; break;
        default: return 0;
      }
      SetTop(hwnd, s, top);
      return 0;
    }
    case WM_HSCROLL: {
      RECT client;
      GetClientRect(hwnd, &client);
      // There are no columns to step by, so a sideways line is half an item's height and at least
      // one pixel. SetLeft clamps the result, which lets SB_RIGHT ask for the full extent.
      const int line = std::max(1, s.itemHeight / 2);
      int left = s.left;
      switch (LOWORD(wParam)) {
        case SB_LINELEFT: left -= line; break;
        case SB_LINERIGHT: left += line; break;
        case SB_PAGELEFT: left -= std::max<int>(1, client.right); break;
        case SB_PAGERIGHT: left += std::max<int>(1, client.right); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: left = HIWORD(wParam); break;
        case SB_LEFT: left = 0; break;
        case SB_RIGHT: left = s.horizontalExtent; break;
        default: return 0;
      }
      SetLeft(hwnd, s, left);
      return 0;
    }
    case WM_SETFOCUS:
      // DrawItem shows the caret just while this flag is set, so both focus messages change it
      // before asking for a repaint.
      s.focused = true;
      ListboxRedraw(hwnd);
      Notify(hwnd, s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      ListboxRedraw(hwnd);
      Notify(hwnd, s, LBN_KILLFOCUS);
      return 0;
    case WM_SIZE:
      // Trimming may resize the window and bring a nested WM_SIZE; the bars are updated
      // afterwards, for the height that results.
      KeepWholeItems(hwnd, s);
      UpdateScrollBar(hwnd, s);
      return 0;
    // Claims the background as erased, which avoids flicker; Paint fills it.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      Paint(hwnd, dc, s);
      EndPaint(hwnd, &paint);
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
