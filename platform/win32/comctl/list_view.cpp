// The list view's window procedure: its messages, the mouse on items and on
// the header, and the keys that move the focus and the selection.
#include "platform/win32/comctl/list_view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win32/comctl/list_view_state.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace listview {

// Runs a list view window: it turns messages into changes of one State object and calls the
// layout, painting and selection helpers with it. The State is created on WM_NCCREATE, kept in the
// window's extra bytes at offset 0 and deleted on WM_NCDESTROY. A button press records what was
// hit and takes the capture; later moves and the release read that record to decide between a
// click, a drag, a header click and a column resize. Losing the capture cancels whatever is in
// progress. Keys go through a target calculation and then the same selection helpers the mouse
// uses.
State *StateOf(HWND hwnd) { return reinterpret_cast<State *>(GetWindowLongPtrA(hwnd, 0)); }

namespace {

// The high bit of GetKeyState means the key is down; the low bit is the toggle state and is masked
// off.
bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool MultipleSelection(HWND hwnd) { return !(GetWindowLongPtrA(hwnd, GWL_STYLE) & LVS_SINGLESEL); }

// A press on an item: Ctrl toggles it and Shift reaches from the mark in a
// list that allows several; otherwise it alone is selected. A press beside
// every item clears the selection.
void PressItems(HWND hwnd, State &s, POINT at, bool right) {
  UINT flags = 0;
  const int index = HitItem(hwnd, s, at, flags);
  const bool multiple = MultipleSelection(hwnd);
  // Recorded even when no item was hit: the release still has to report a click, while a pressItem
  // of -1 keeps WM_MOUSEMOVE from starting a drag.
  s.pressed = true;
  s.rightPress = right;
  s.pressAt = at;
  s.pressItem = index;
  SetCapture(hwnd);
  if (index < 0) {
    // Ctrl or Shift held over empty space keeps the selection in a list that allows several, so a
    // near miss doesn't undo it.
    if (!(multiple && (KeyHeld(VK_CONTROL) || KeyHeld(VK_SHIFT)))) SetStateAll(hwnd, s, 0, LVIS_SELECTED);
    return;
  }
  if (right) {
    // A right press on an item that is already selected only moves the focus, so a selected group
    // survives for whatever the parent does with the click.
    if (!(s.items[size_t(index)].state & LVIS_SELECTED)) SelectOnly(hwnd, s, index);
    else MoveFocus(hwnd, s, index);
  } else if (multiple && KeyHeld(VK_SHIFT)) {
    SelectRange(hwnd, s, s.selectionMark, index);
  } else if (multiple && KeyHeld(VK_CONTROL)) {
    // Masking and then flipping the one bit toggles it: selected gives 0, unselected gives
    // LVIS_SELECTED. The mark follows only when ChangeState reports success.
    if (ChangeState(hwnd, s, index, (s.items[size_t(index)].state & LVIS_SELECTED) ^ LVIS_SELECTED, LVIS_SELECTED))
      s.selectionMark = index;
    MoveFocus(hwnd, s, index);
  } else {
    SelectOnly(hwnd, s, index);
  }
}

// The fields are cleared before the capture goes, because ReleaseCapture sends WM_CAPTURECHANGED
// straight back into the window procedure. Callers that need pressItem or pressed afterwards copy
// them first.
void EndPress(State &s) {
  s.pressed = false;
  s.pressItem = -1;
  if (GetCapture()) ReleaseCapture();
}

// The item a key moves the focus to, in the current view's layout.
int KeyTarget(HWND hwnd, State &s, WPARAM key, int from) {
  const int count = int(s.items.size());
  if (count == 0) return -1;
  if (from < 0) return 0;
  const DWORD view = ViewOf(hwnd);
  // A report page is one row short of the visible count, so a row of the old page stays in sight:
  // 10 visible rows give a step of 9. The floor of 1 keeps the keys working in a very small
  // window.
  const int page = std::max(1, CountPerPage(hwnd, s) - (view == LVS_REPORT ? 1 : 0));
  int across = 0, down = 0;
  // Items follow each other down the columns in list view, so a sideways step is a whole column of
  // rows. In the icon views they run along the rows, so a vertical step is a whole row of items.
  // Report view has no sideways step.
  switch (view) {
    case LVS_REPORT: down = 1; break;
    case LVS_LIST: down = 1, across = RowsPerColumn(hwnd, s); break;
    default: across = 1, down = PerRow(hwnd, s); break;
  }
  int to = from;
  switch (key) {
    case VK_UP: to = from - down; break;
    case VK_DOWN: to = from + down; break;
    case VK_LEFT: to = across ? from - across : from; break;
    case VK_RIGHT: to = across ? from + across : from; break;
    case VK_PRIOR: to = from - page; break;
    case VK_NEXT: to = from + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    // Tells KeyDown that the key moves nothing, so the selection is left alone.
    default: return -1;
  }
  // A step off the end stays on the last item a list or report can reach.
  if (to < 0) to = (key == VK_PRIOR) ? 0 : from;
  // With 10 items and 4 to a row, Down from item 7 gives 11 and stays on 7 in an icon view. In
  // list view the same overshoot lands on item 9, as Page Down does in any view.
  if (to >= count) to = (key == VK_NEXT || view == LVS_LIST) ? count - 1 : from;
  return to;
}

// Handles Enter, Space and the sideways keys of report view itself and leaves the rest to
// KeyTarget. The target is then selected alone, reached from the mark with Shift, or only given
// the focus with Ctrl, and scrolled into view.
void KeyDown(HWND hwnd, State &s, WPARAM key, LPARAM lParam) {
  NMLVKEYDOWN nm{};
  nm.wVKey = WORD(key);
  nm.flags = UINT(lParam);
  // The parent hears of the key before the focus is read, so a focus change made in its handler
  // counts for this same key.
  Notify(hwnd, LVN_KEYDOWN, nm.hdr);
  const int focus = FocusedItem(s);
  if (key == VK_RETURN) {
    NotifySimple(hwnd, NM_RETURN);
    return;
  }
  if (key == VK_SPACE) {
    if (focus < 0) return;
    if (MultipleSelection(hwnd) && KeyHeld(VK_CONTROL))
      ChangeState(hwnd, s, focus, (s.items[size_t(focus)].state & LVIS_SELECTED) ^ LVIS_SELECTED, LVIS_SELECTED);
    else
      ChangeState(hwnd, s, focus, LVIS_SELECTED, LVIS_SELECTED);
    // Later Shift selections start from this item.
    s.selectionMark = focus;
    return;
  }
  // Must come before KeyTarget, which has no sideways step in report view and would answer the
  // focused item, making an arrow key reselect it instead of scrolling.
  if (ViewOf(hwnd) == LVS_REPORT && (key == VK_LEFT || key == VK_RIGHT)) {
    OnScroll(hwnd, s, SB_HORZ, key == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT);
    return;
  }
  const int to = KeyTarget(hwnd, s, key, focus);
  if (to < 0) return;
  if (MultipleSelection(hwnd) && KeyHeld(VK_SHIFT)) {
    // With no mark yet the range begins and ends at the target, so just that item is covered.
    SelectRange(hwnd, s, s.selectionMark < 0 ? to : s.selectionMark, to);
  } else if (MultipleSelection(hwnd) && KeyHeld(VK_CONTROL)) {
    MoveFocus(hwnd, s, to);
  } else {
    SelectOnly(hwnd, s, to);
  }
  EnsureVisible(hwnd, s, to, false);
}

// Letters typed close together find the next item whose label starts with
// them.
void TypeAhead(HWND hwnd, State &s, char c) {
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: now = 5 and typedAt =
  // 0xFFFFFFFB give 10. Since typedAt is renewed on each letter, the timeout measures the pause
  // between letters and not the whole word.
  const bool fresh = s.typed.empty() || now - s.typedAt > kListTypeAheadTimeout;
  s.typed = fresh ? std::string(1, c) : s.typed + c;
  s.typedAt = now;
  const int focus = FocusedItem(s);
  // A new search starts past the focused item; a longer one may stay on it.
  LVFINDINFOA find{LVFI_PARTIAL | LVFI_WRAP, s.typed.c_str(), 0, POINT{0, 0}, 0};
  // The search begins after the index given. With the focus on item 3, a first letter looks from
  // item 4 on, so repeating it after a pause steps through matches; a second letter passes 2 and
  // tries item 3 again first.
  const int found = FindItem(hwnd, s, fresh ? focus : focus - 1, find);
  // The typed text is kept on a miss, so letters that follow in time still extend it.
  if (found < 0) return;
  SelectOnly(hwnd, s, found);
  EnsureVisible(hwnd, s, found, false);
}

// Starts either a column resize, when the press is on a divider, or a header click that
// HeaderRelease completes. The two are told apart later by which of sizingColumn and headerPressed
// is not -1.
void HeaderPress(HWND hwnd, State &s, POINT at) {
  bool divider = false;
  const int column = HitHeader(hwnd, s, at, divider);
  if (column < 0) return;
  SetCapture(hwnd);
  if (divider) {
    s.sizingColumn = column;
    // How far the pointer is from the column's right edge, so that the edge doesn't jump to the
    // pointer on the first move. With scrollX 20, a press at x = 83 and the edge at 100, this is
    // 3.
    s.sizingGrab = at.x + s.scrollX - ColumnLeft(s, column + 1);
    return;
  }
  // Tested after the divider, so columns can still be resized when their headers can't be clicked.
  if (GetWindowLongPtrA(hwnd, GWL_STYLE) & LVS_NOSORTHEADER) {
    ReleaseCapture();
    return;
  }
  s.headerPressed = column;
  s.headerPressedIn = true;
  RECT header{0, 0, 0, HeaderHeight(hwnd, s)};
  GetClientRect(hwnd, &header);
  // GetClientRect has set the bottom to the full client height, so it is cut back to the header
  // only after that call.
  header.bottom = HeaderHeight(hwnd, s);
  InvalidateRect(hwnd, &header, TRUE);
}

// Ends both a header click and a resize. The outcome is copied and the fields reset first, because
// ReleaseCapture re-enters the procedure with WM_CAPTURECHANGED, which would otherwise treat them
// as still active.
void HeaderRelease(HWND hwnd, State &s) {
  const int column = s.headerPressed;
  const bool inside = s.headerPressedIn;
  s.headerPressed = -1;
  s.headerPressedIn = false;
  s.sizingColumn = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, TRUE);
  // After a resize column is -1, and after sliding off the pressed header inside is false; neither
  // counts as a click. The parent is told last, when the press is fully over.
  if (column >= 0 && inside) NotifyItem(hwnd, LVN_COLUMNCLICK, -1, column);
}

LRESULT CALLBACK ListViewProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  State *state = StateOf(hwnd);
  if (message == WM_NCCREATE) {
    // The window owns this object through its extra bytes until WM_NCDESTROY.
    auto *fresh = new State;
    fresh->background = GetSysColor(COLOR_WINDOW);
    fresh->textColour = GetSysColor(COLOR_WINDOWTEXT);
    fresh->textBackground = GetSysColor(COLOR_WINDOW);
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(fresh));
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  // Unless shared, the image lists go with the window. If one handle sits in two slots, the second
  // ImageList_Destroy finds no record and just answers FALSE.
  if (message == WM_NCDESTROY) {
    if (state) {
      // Image lists are the window's unless the caller shares them.
      if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & LVS_SHAREIMAGELISTS))
        for (HIMAGELIST list : {state->normalImages, state->smallImages, state->stateImages})
          if (list) ImageList_Destroy(list);
      delete state;
    }
    // With the slot cleared, StateOf answers null for anything that still arrives, instead of a
    // deleted object.
    SetWindowLongPtrA(hwnd, 0, 0);
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  // Some messages can come before WM_NCCREATE, when the extra bytes are still zero.
  if (!state) return DefWindowProcA(hwnd, message, wParam, lParam);
  State &s = *state;
  // The signed macros matter here: while the mouse is captured, positions left of or above the
  // window are negative.
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_CREATE: UpdateScrollBars(hwnd, s); return 0;
    case WM_PAINT: PaintListView(hwnd, s); return 0;
    // Claims the erasing as done to avoid flicker, which leaves the background to the painting
    // code.
    case WM_ERASEBKGND: return TRUE;
    case WM_SIZE:
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    // Any style change resets the offsets, not only a change of view. The old values couldn't
    // carry over anyway, as top counts rows in report view and columns in list view.
    case WM_STYLECHANGED:
      // Another view starts at its own beginning.
      s.top = s.scrollX = s.scrollY = 0;
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      UpdateScrollBars(hwnd, s);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(FontOf(s));
    // In a dialog the arrow keys and characters would otherwise be used for moving between
    // controls; KeyDown and TypeAhead need them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      s.focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifySimple(hwnd, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifySimple(hwnd, NM_KILLFOCUS);
      return 0;
    case WM_VSCROLL: OnScroll(hwnd, s, SB_VERT, wParam); return 0;
    case WM_HSCROLL: OnScroll(hwnd, s, SB_HORZ, wParam); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // SetFocus sends WM_SETFOCUS at once, so the parent gets NM_SETFOCUS before any notice of a
      // changed selection.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (message == WM_LBUTTONDOWN && at.y < HeaderHeight(hwnd, s)) {
        HeaderPress(hwnd, s, at);
        return 0;
      }
      PressItems(hwnd, s, at, message == WM_RBUTTONDOWN);
      return 0;
    // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN. It
    // selects like a press and ends at once, so the parent sees NM_CLICK, then NM_DBLCLK, and
    // nothing for the final release.
    case WM_LBUTTONDBLCLK:
      if (at.y < HeaderHeight(hwnd, s)) return 0;
      PressItems(hwnd, s, at, false);
      EndPress(s);
      NotifySimple(hwnd, NM_DBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      if (s.sizingColumn >= 0) {
        // Undoes the offset taken in HeaderPress. With scrollX 20, a grab of 3 and the column's
        // left at 40, moving to x = 93 gives 93 + 20 - 3 - 40 = 70. Dragging past the left edge is
        // held at 0.
        const int width = at.x + s.scrollX - s.sizingGrab - ColumnLeft(s, s.sizingColumn);
        SetColumnWidth(hwnd, s, s.sizingColumn, std::max(0, width));
        return 0;
      }
      if (s.headerPressed >= 0) {
        bool divider = false;
        const bool inside = HitHeader(hwnd, s, at, divider) == s.headerPressed;
        // Redraws only when the pointer crosses the edge of the pressed header, not on each move.
        if (inside != s.headerPressedIn) {
          s.headerPressedIn = inside;
          InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
      }
      if (s.pressed && s.pressItem >= 0 &&
          (std::abs(at.x - s.pressAt.x) > GetSystemMetrics(SM_CXDRAG) ||
           std::abs(at.y - s.pressAt.y) > GetSystemMetrics(SM_CYDRAG))) {
        // Past the drag square the press becomes a drag the parent runs.
        const int item = s.pressItem;
        // These are copied out before EndPress resets pressItem. The capture is given up before
        // the notification so that the parent can take it for the drag, and with pressed now false
        // the later release sends no click.
        const bool right = s.rightPress;
        const POINT from = s.pressAt;
        EndPress(s);
        NotifyItem(hwnd, right ? LVN_BEGINRDRAG : LVN_BEGINDRAG, item, 0, 0, 0, 0, from);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      // Only the left button starts header work, so a right release goes on to the item press
      // below.
      if (message == WM_LBUTTONUP && (s.headerPressed >= 0 || s.sizingColumn >= 0)) {
        HeaderRelease(hwnd, s);
        return 0;
      }
      // The release after a double click ends no click of its own.
      const bool clicked = s.pressed;
      EndPress(s);
      if (clicked) NotifySimple(hwnd, message == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK);
      return 0;
    }
    // Comes both when another window takes the capture and from this window's own ReleaseCapture.
    // EndPress and HeaderRelease have already cleared their fields by then, so the header branch
    // does work only when a press is cut short. A resize keeps the width it had reached.
    case WM_CAPTURECHANGED:
      s.pressed = false;
      if (s.headerPressed >= 0 || s.sizingColumn >= 0) {
        s.headerPressed = s.sizingColumn = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_KEYDOWN: KeyDown(hwnd, s, wParam, lParam); return 0;
    case WM_CHAR:
      // Control characters and space are left out; KeyDown already treats space as a selection
      // key.
      if (wParam > ' ' && wParam != 0x7F) TypeAhead(hwnd, s, char(wParam));
      return 0;

    case LVM_GETBKCOLOR: return LRESULT(s.background);
    case LVM_SETBKCOLOR: s.background = COLORREF(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTCOLOR: return LRESULT(s.textColour);
    case LVM_SETTEXTCOLOR: s.textColour = COLORREF(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTBKCOLOR: return LRESULT(s.textBackground);
    case LVM_SETTEXTBKCOLOR: s.textBackground = COLORREF(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == LVSIL_NORMAL  ? s.normalImages
                                       : wParam == LVSIL_SMALL ? s.smallImages
                                       : wParam == LVSIL_STATE ? s.stateImages
                                                               : nullptr);
    case LVM_SETIMAGELIST: {
      HIMAGELIST *slot = wParam == LVSIL_NORMAL ? &s.normalImages
                         : wParam == LVSIL_SMALL ? &s.smallImages
                         : wParam == LVSIL_STATE ? &s.stateImages
                                                 : nullptr;
      if (!slot) return 0;
      // The replaced list goes back to the caller, who must now destroy it: the window no longer
      // refers to it at WM_NCDESTROY.
      HIMAGELIST old = *slot;
      *slot = reinterpret_cast<HIMAGELIST>(lParam);
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT: return LRESULT(s.items.size());
    case LVM_SETITEMCOUNT:
      // Only a hint of how many will come: room is made for a sensible number.
      s.items.reserve(std::min<size_t>(size_t(wParam), 100000));
      return TRUE;
    case LVM_GETITEMA: return lParam && GetItem(hwnd, s, *reinterpret_cast<LVITEMA *>(lParam));
    case LVM_SETITEMA: return lParam && SetItem(hwnd, s, *reinterpret_cast<const LVITEMA *>(lParam));
    // A null pointer answers -1 here and not 0, since 0 would be a valid index.
    case LVM_INSERTITEMA: return lParam ? InsertItem(hwnd, s, *reinterpret_cast<const LVITEMA *>(lParam)) : -1;
    case LVM_DELETEITEM: return DeleteItem(hwnd, s, int(wParam));
    case LVM_DELETEALLITEMS: return DeleteAllItems(hwnd, s);
    case LVM_GETNEXTITEM: return NextItem(hwnd, s, int(wParam), UINT(LOWORD(lParam)));
    case LVM_FINDITEMA: return lParam ? FindItem(hwnd, s, int(wParam), *reinterpret_cast<const LVFINDINFOA *>(lParam)) : -1;
    case LVM_GETITEMRECT: {
      auto *r = reinterpret_cast<RECT *>(lParam);
      // The caller puts the wanted part's code in r->left; it is read as a plain value before the
      // rectangle is overwritten.
      return r && ItemRect(hwnd, s, int(wParam), int(r->left), *r);
    }
    case LVM_GETSUBITEMRECT: {
      auto *r = reinterpret_cast<RECT *>(lParam);
      // Two inputs travel in the rectangle: top holds the subitem index and left the part's code.
      return r && SubItemRect(hwnd, s, int(wParam), int(r->top), int(r->left), *r);
    }
    case LVM_GETITEMPOSITION: {
      auto *p = reinterpret_cast<POINT *>(lParam);
      RECT bounds;
      if (!p || !ItemRect(hwnd, s, int(wParam), LVIR_BOUNDS, bounds)) return FALSE;
      *p = POINT{bounds.left, bounds.top};
      return TRUE;
    }
    case LVM_GETSTRINGWIDTHA: return lParam ? TextWidth(s, reinterpret_cast<LPCSTR>(lParam)) : 0;
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto *info = reinterpret_cast<LVHITTESTINFO *>(lParam);
      if (!info) return -1;
      int sub = 0;
      info->iItem = HitItem(hwnd, s, info->pt, info->flags, message == LVM_SUBITEMHITTEST ? &sub : nullptr);
      // iSubItem is written for the subitem message alone; a plain hit test leaves it as the
      // caller had it.
      if (message == LVM_SUBITEMHITTEST) info->iSubItem = info->iItem >= 0 ? sub : 0;
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
      if (int(wParam) < 0 || int(wParam) >= int(s.items.size())) return FALSE;
      EnsureVisible(hwnd, s, int(wParam), lParam != 0);
      return TRUE;
    case LVM_SCROLL: ScrollBy(hwnd, s, int(wParam), int(lParam)); return TRUE;
    case LVM_REDRAWITEMS:
      // Both ends are clamped to existing items, so a range such as -5 to 1000 is allowed.
      for (int k = std::max(0, int(wParam)); k <= int(lParam) && k < int(s.items.size()); ++k) InvalidateItem(hwnd, s, k);
      return TRUE;
    case LVM_UPDATE:
    case LVM_ARRANGE:
      // Items always stand on the view's grid, so arranging them is
      // laying them out again.
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETCOLUMNA: {
      auto *column = reinterpret_cast<LVCOLUMNA *>(lParam);
      if (!column || int(wParam) < 0 || int(wParam) >= int(s.columns.size())) return FALSE;
      const Column &c = s.columns[wParam];
      if (column->mask & LVCF_FMT) column->fmt = c.fmt;
      if (column->mask & LVCF_WIDTH) column->cx = c.width;
      if (column->mask & LVCF_SUBITEM) column->iSubItem = c.subItem;
      if ((column->mask & LVCF_TEXT) && column->pszText && column->cchTextMax > 0) {
        // cchTextMax includes the terminator: with 5, a six-letter heading is cut to 4 characters
        // plus the zero.
        const size_t n = std::min(c.text.size(), size_t(column->cchTextMax - 1));
        memcpy(column->pszText, c.text.data(), n);
        column->pszText[n] = '\0';
      }
      return TRUE;
    }
    case LVM_SETCOLUMNA: {
      auto *column = reinterpret_cast<const LVCOLUMNA *>(lParam);
      if (!column || int(wParam) < 0 || int(wParam) >= int(s.columns.size())) return FALSE;
      Column &c = s.columns[wParam];
      if ((column->mask & LVCF_TEXT) && column->pszText) c.text = column->pszText;
      // The alignment of column 0 can't be changed; the request is skipped and the call still
      // succeeds.
      if ((column->mask & LVCF_FMT) && wParam != 0) c.fmt = column->fmt & LVCFMT_JUSTIFYMASK;
      if (column->mask & LVCF_SUBITEM) c.subItem = column->iSubItem;
      if (column->mask & LVCF_WIDTH) SetColumnWidth(hwnd, s, int(wParam), column->cx);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_INSERTCOLUMNA:
      return lParam ? InsertColumn(hwnd, s, int(wParam), *reinterpret_cast<const LVCOLUMNA *>(lParam)) : -1;
    case LVM_DELETECOLUMN:
      // The label's column stays while others follow it.
      if (int(wParam) < 0 || int(wParam) >= int(s.columns.size()) || (wParam == 0 && s.columns.size() > 1)) return FALSE;
      s.columns.erase(s.columns.begin() + int(wParam));
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      // In list view the columns share one cell width, so the index in wParam is ignored.
      if (ViewOf(hwnd) == LVS_LIST) return CellWidth(hwnd, s, MeasureView(s));
      return int(wParam) >= 0 && int(wParam) < int(s.columns.size()) ? s.columns[wParam].width : 0;
    // The width is read as a signed word, so 0xFFFF arrives as -1 and not 65535.
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(hwnd, s, int(wParam), GET_X_LPARAM(lParam));
    case LVM_GETVIEWRECT: {
      auto *r = reinterpret_cast<RECT *>(lParam);
      if (!r || ViewOf(hwnd) == LVS_REPORT || ViewOf(hwnd) == LVS_LIST) return FALSE;
      // UnionRect ignores an empty rectangle, so the first item sets the bounds; a list without
      // items answers an empty one.
      SetRectEmpty(r);
      for (int k = 0; k < int(s.items.size()); ++k) {
        RECT bounds;
        ItemRect(hwnd, s, k, LVIR_BOUNDS, bounds);
        UnionRect(r, r, &bounds);
      }
      return TRUE;
    }
    case LVM_GETTOPINDEX:
      if (ViewOf(hwnd) == LVS_REPORT) return s.top;
      // Here top counts whole columns: with top 2 and 10 rows to a column the first visible item
      // is 20.
      if (ViewOf(hwnd) == LVS_LIST) return s.top * RowsPerColumn(hwnd, s);
      return 0;
    case LVM_GETCOUNTPERPAGE: return CountPerPage(hwnd, s);
    case LVM_GETORIGIN: {
      auto *p = reinterpret_cast<POINT *>(lParam);
      if (!p || ViewOf(hwnd) == LVS_REPORT || ViewOf(hwnd) == LVS_LIST) return FALSE;
      *p = POINT{0, s.scrollY};
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto *item = reinterpret_cast<const LVITEMA *>(lParam);
      if (!item) return FALSE;
      // Index -1 applies the change to every item.
      if (int(wParam) == -1) return SetStateAll(hwnd, s, item->state, item->stateMask);
      return ChangeState(hwnd, s, int(wParam), item->state, item->stateMask);
    }
    case LVM_GETITEMSTATE:
      return int(wParam) >= 0 && int(wParam) < int(s.items.size()) ? LRESULT(s.items[wParam].state & UINT(lParam)) : 0;
    case LVM_GETITEMTEXTA: {
      auto *item = reinterpret_cast<LVITEMA *>(lParam);
      if (!item || !item->pszText || item->cchTextMax <= 0) return 0;
      const std::string text = TextOf(hwnd, s, int(wParam), item->iSubItem);
      const size_t n = std::min(text.size(), size_t(item->cchTextMax - 1));
      memcpy(item->pszText, text.data(), n);
      item->pszText[n] = '\0';
      // The length actually copied, without the terminator, so a cut text reports its shortened
      // length.
      return LRESULT(n);
    }
    case LVM_SETITEMTEXTA: {
      auto *item = reinterpret_cast<const LVITEMA *>(lParam);
      if (!item) return FALSE;
      // A fresh item with only LVIF_TEXT set keeps other fields of the caller's struct from being
      // applied. The index comes from wParam, not from the caller's iItem.
      LVITEMA text{LVIF_TEXT, int(wParam), item->iSubItem, 0, 0, item->pszText, 0, 0, 0, 0};
      return SetItem(hwnd, s, text);
    }
    case LVM_SORTITEMS: return SortItems(hwnd, s, reinterpret_cast<PFNLVCOMPARE>(lParam), LPARAM(wParam));
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s.items.begin(), s.items.end(), [](const Item &item) { return item.state & LVIS_SELECTED; });
    case LVM_GETSELECTIONMARK: return s.selectionMark;
    case LVM_SETSELECTIONMARK: {
      const int old = s.selectionMark;
      // -1 clears the mark; an index outside the list leaves it alone, and the old mark is
      // answered either way.
      s.selectionMark = int(lParam) >= -1 && int(lParam) < int(s.items.size()) ? int(lParam) : old;
      return old;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

}  // namespace listview

void RegisterListViewClass() {
  WNDCLASSA cls{};
  cls.style = CS_GLOBALCLASS | CS_DBLCLKS;
  cls.lpfnWndProc = listview::ListViewProcedure;
  // Room for the State pointer at offset 0. The system zeroes these bytes, which is what makes
  // StateOf answer null before WM_NCCREATE.
  cls.cbWndExtra = sizeof(LONG_PTR);
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = WC_LISTVIEWA;
  RegisterClassA(&cls);
}
