// The COMBOBOX class in its three kinds: simple (an edit over a list that
// always shows), drop-down (an edit and a list that drops) and drop-down
// list (a face showing the chosen item and a list that drops). The dropped
// list is a "ComboLBox" popup that holds the capture while it shows. The
// notices keep one order: CBN_DROPDOWN, CBN_SELCHANGE as the selection
// moves, CBN_SELENDOK or CBN_SELENDCANCEL, then CBN_CLOSEUP. A template's
// height for a dropping kind is the dropped height; the closed height comes
// from the font.
#include <algorithm>
#include <string>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/control_base.h"
#include "platform/win32/user/controls/listbox.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Builds a combo box out of other windows: a list that holds the items and the selection and,
// except in the drop-down list kind, an edit that holds the text. ComboBoxWndProc hands item
// messages to the list under their LB_ numbers and text messages to the edit if there is one, and
// turns the notices that come back into CBN_ notices for the parent. Drop and CloseUp open and
// close the list, and OnKey serves the keyboard of the combo box and of its edit alike. ComboState
// ties these together and is filled in by OnCreate.
constexpr int kEditId = 1001;
constexpr int kListId = 1000;
constexpr int kButtonWidth = 16;

struct ComboState : ControlBase {
  HWND edit = nullptr;
  HWND list = nullptr;
  bool dropped = false;
  int selectionAtDrop = -1;
  // Height meant for the list alone, without the closed box above it; Drop may show a shorter list
  // when there are few items.
  int droppedHeight = 0;
  // A lower bound, not the width itself: the list is as wide as the combo box or this, whichever
  // is more, so 0 means the box's own width.
  int droppedWidth = 0;
  int closedHeight = 0;
  bool focused = false;
  bool showingSelection = false;  // the edit's change notices are the combo box's own doing
  bool listHorizontalBar = false;  // WS_HSCROLL asked of the combo box, given to its list
};

// The low two bits are a number from 1 to 3, not flags: CBS_DROPDOWNLIST (3) contains the bits of
// both CBS_SIMPLE (1) and CBS_DROPDOWN (2), so a kind must be compared for equality and not tested
// with a bare mask.
DWORD ComboboxKind(HWND hwnd) { return StyleOf(hwnd) & 0x3; }
bool IsDropList(HWND hwnd) { return ComboboxKind(hwnd) == CBS_DROPDOWNLIST; }
bool Drops(HWND hwnd) { return ComboboxKind(hwnd) != CBS_SIMPLE; }

LRESULT ToList(const ComboState &s, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageA(s.list, message, wParam, lParam);
}

std::string ItemText(const ComboState &s, int index) {
  LRESULT length = ToList(s, LB_GETTEXTLEN, static_cast<WPARAM>(index));
  // A bad index answers LB_ERR, which is negative, and gives an empty string. Otherwise the buffer
  // gets one byte more for the terminator that LB_GETTEXT writes, and is cut back after: "abc"
  // uses 4 bytes and ends as 3.
  if (length < 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ToList(s, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// The edit shows an item's text; the change is not the user's, so the
// parent hears no CBN_EDITCHANGE of it.
void SetEditText(ComboState &s, const std::string &text) {
  // The edit's notices arrive as WM_COMMAND while SetWindowTextA is still running, so the flag
  // must be up before the call and down only after it.
  s.showingSelection = true;
  SetWindowTextA(s.edit, text.c_str());
  // Selects the whole text, so that the next character typed replaces it.
  SendMessageA(s.edit, EM_SETSEL, 0, -1);
  s.showingSelection = false;
}

// The edit (or the face) shows the selected item.
void ShowSelection(HWND hwnd, ComboState &s) {
  // LB_GETCURSEL is negative when nothing is selected; the edit is then blanked rather than left
  // with the text of an earlier choice.
  int current = static_cast<int>(ToList(s, LB_GETCURSEL));
  if (s.edit) SetEditText(s, current >= 0 ? ItemText(s, current) : std::string());
  InvalidateRect(hwnd, nullptr, TRUE);
}

RECT ButtonRect(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  // In a client area of 100 by 24 the button spans 82 to 98 across and 2 to 22 down, leaving the
  // two pixels of the sunken edge free on its outer sides.
  return RECT{client.right - kButtonWidth - 2, 2, client.right - 2, client.bottom - 2};
}

void Drop(HWND hwnd, ComboState &s) {
  if (s.dropped || !Drops(hwnd)) return;
  // Sent before the items are counted, so a parent that fills the list on this notice gets a list
  // sized for the new items.
  NotifyParent(hwnd, CBN_DROPDOWN);
  s.dropped = true;
  s.selectionAtDrop = static_cast<int>(ToList(s, LB_GETCURSEL));
  RECT rect;
  GetWindowRect(hwnd, &rect);
  int items = static_cast<int>(ToList(s, LB_GETCOUNT));
  int itemHeight = static_cast<int>(ToList(s, LB_GETITEMHEIGHT));
  // Whole items only, as many as the dropped height holds (one at least).
  const int fits = std::max(1, (s.droppedHeight - 2) / std::max(1, itemHeight));
  // The 2 is the list's one-pixel border above and below. With a dropped height of 100 and items
  // of 16, fits is 98 / 16 = 6: ten items give 6 * 16 + 2 = 98, three give 50, and an empty list
  // still shows one row, 18.
  int height = std::min(fits, std::max(1, items)) * itemHeight + 2;
  // Here a partly visible last row is allowed: with the same numbers ten items keep the full 100,
  // while three still shrink the list to 50.
  if (StyleOf(hwnd) & CBS_NOINTEGRALHEIGHT)
    height = std::min(std::max(s.droppedHeight, itemHeight + 2), std::max(1, items) * itemHeight + 2);
  int width = std::max(static_cast<int>(rect.right - rect.left), s.droppedWidth);
  // The list is a popup, so it is placed in screen coordinates, right under the box.
  // SWP_NOACTIVATE leaves activation and focus where they are, and typing goes on reaching the
  // edit or the combo box.
  SetWindowPos(s.list, HWND_TOPMOST, rect.left, rect.bottom, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // The list opens at its start unless the selection lies below what shows:
  // then as little scrolled as shows it.
  ToList(s, LB_SETTOPINDEX, 0);
  // FALSE asks for the item to be wholly visible, not just partly. The top index has to be reset
  // first, since this call scrolls from wherever the list stands.
  if (int current = s.selectionAtDrop; current >= 0) ToList(s, LB_SETCARETINDEX, static_cast<WPARAM>(current), FALSE);
  SetCapture(s.list);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void CloseUp(HWND hwnd, ComboState &s, bool chosen) {
  if (!s.dropped) return;
  // Cleared before anything else, because releasing the capture, hiding the list and notifying the
  // parent can all lead back here; the second call then returns at once and the closing notices go
  // out one time.
  s.dropped = false;
  // By now another window may have taken the capture, and that one must keep it.
  if (GetCapture() == s.list) ReleaseCapture();
  ShowWindow(s.list, SW_HIDE);
  if (chosen) {
    // Done ahead of the notice, so a parent that reads the text on CBN_SELENDOK finds the chosen
    // item.
    ShowSelection(hwnd, s);
    NotifyParent(hwnd, CBN_SELENDOK);
  } else {
    NotifyParent(hwnd, CBN_SELENDCANCEL);
  }
  NotifyParent(hwnd, CBN_CLOSEUP);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Keys the combo box takes itself, from its own keyboard or its edit's;
// true when taken.
bool OnKey(HWND hwnd, ComboState &s, UINT message, WPARAM key) {
  // A key pressed with Alt held arrives as WM_SYSKEYDOWN, which is how Alt+Down and Alt+Up are
  // told from the plain arrows that move the selection.
  bool alt = message == WM_SYSKEYDOWN;
  if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
    if (s.dropped)
      CloseUp(hwnd, s, true);
    else
      Drop(hwnd, s);
    return true;
  }
  // Enter and Escape are taken only while the list is down; with it closed they go on to the edit
  // or to default handling.
  if (s.dropped && (key == VK_RETURN || key == VK_ESCAPE)) {
    CloseUp(hwnd, s, key == VK_RETURN);
    return true;
  }
  if (message != WM_KEYDOWN) return false;
  // Home and End move the selection only in a drop-down list; in the kinds with an edit they are
  // left for its caret.
  if (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
      (IsDropList(hwnd) && (key == VK_HOME || key == VK_END))) {
    // The list moves its own selection, and comparing before and after shows whether it did. At
    // the end of the list nothing changes, so the edit's text is not written and selected anew.
    // While dropped, the list's LBN_SELCHANGE updates the edit or face instead.
    int before = static_cast<int>(ToList(s, LB_GETCURSEL));
    SendMessageA(s.list, WM_KEYDOWN, key, 0);
    if (!s.dropped && static_cast<int>(ToList(s, LB_GETCURSEL)) != before) ShowSelection(hwnd, s);
    return true;
  }
  return false;
}

// The edit of a combo box hands the combo box the keys that are its own.
LRESULT CALLBACK ComboEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(edit);
  ComboState *s = combo ? StateOf<ComboState>(combo) : nullptr;
  if (s && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && OnKey(combo, *s, message, wParam)) return 0;
  if (s && message == WM_CHAR && s->dropped && (wParam == '\r' || wParam == 27)) return 0;
  if (s && message == WM_GETDLGCODE) {
    // The dialog manager asks this before it acts on a key, with the message in lParam, or null
    // for a general question. Claiming Enter and Escape while the list is down makes them close
    // the list instead of pressing the dialog's default or cancel button.
    LRESULT code = EditWndProc(edit, message, wParam, lParam);
    auto *msg = reinterpret_cast<const MSG *>(lParam);
    if (s->dropped && msg && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) code |= DLGC_WANTALLKEYS;
    return code;
  }
  return EditWndProc(edit, message, wParam, lParam);
}

// The edit stands inside the face's sunken edge, one line of text high and
// centred in the face, clear of the drop button; a simple combo box's list
// hangs right under the face and the box is as tall as both.
void LayOutComboParts(HWND hwnd, ComboState &s) {
  RECT client;
  GetClientRect(hwnd, &client);
  if (s.edit) {
    // With a text line of 16 the closed height is 24, so the edit is 16 high and starts at 4. The
    // closed height is set at creation, so a taller font given later is capped: a line of 30
    // becomes 18, starting at 3.
    const int line = std::min(ControlLineHeight(hwnd), s.closedHeight - 6);
    // In a client area 100 wide this is 81 beside a drop button and 97 without one, giving edits
    // 78 and 94 wide from their left edge at 3.
    const int right = Drops(hwnd) ? ButtonRect(hwnd).left - 1 : client.right - 3;
    SetWindowPos(s.edit, nullptr, 3, (s.closedHeight - line) / 2, std::max(0, right - 3), line,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!Drops(hwnd) && s.list) {
    RECT list;
    GetWindowRect(s.list, &list);
    RECT window;
    GetWindowRect(hwnd, &window);
    // Taken from the list's actual window, not from the height it was asked to have, so the box
    // closes up to whatever height the list settled on. The box is moved only when the sum differs
    // from its present height.
    const int height = s.closedHeight + int(list.bottom - list.top);
    if (window.bottom - window.top != height && !(StyleOf(hwnd) & CBS_NOINTEGRALHEIGHT))
      SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void OnCreate(HWND hwnd, ComboState &s, const CREATESTRUCTA *create) {
  DWORD style = StyleOf(hwnd);
  s.closedHeight = ControlLineHeight(hwnd) + 8;
  RECT client;
  GetClientRect(hwnd, &client);
  // The client area gives the width, but the height is the one asked for at creation, because a
  // dropping kind splits it into the closed box and its list.
  int width = client.right, height = create->cy;
  // LBS_NOTIFY is what makes the list report selection changes and double clicks; without it the
  // WM_COMMAND case below would hear nothing from the list.
  DWORD listStyle = WS_VSCROLL | WS_BORDER | LBS_NOTIFY | (s.listHorizontalBar ? WS_HSCROLL : 0);
  if (style & CBS_SORT) listStyle |= LBS_SORT;
  if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
  if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
  if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
  if (style & CBS_NOINTEGRALHEIGHT) listStyle |= LBS_NOINTEGRALHEIGHT;
  if (style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
  if (ComboboxKind(hwnd) != CBS_DROPDOWNLIST) {
    s.edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0), 2, 2,
                             width - (Drops(hwnd) ? kButtonWidth + 4 : 4), s.closedHeight - 4, hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), create->hInstance, nullptr);
    // Replaced after creation, so the edit has already set itself up through its class procedure.
    // ComboEditProc passes on to EditWndProc what it does not take.
    SetWindowLongPtrA(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboEditProc));
    if (s.font) SendMessageA(s.edit, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), 0);
  }
  if (Drops(hwnd)) {
    // A height of 120 with a closed height of 24 leaves 96 for the list.
    s.droppedHeight = std::max(0, height - s.closedHeight);
    s.list = CreateWindowExA(WS_EX_TOOLWINDOW, "ComboLBox", "", WS_POPUP | listStyle, 0, 0, width, s.droppedHeight,
                             hwnd, nullptr, create->hInstance, hwnd);
    // The list exists by now, so this resize passes through WM_WINDOWPOSCHANGING below; as it asks
    // for exactly the closed height, that case leaves droppedHeight alone.
    SetWindowPos(hwnd, nullptr, 0, 0, width, s.closedHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // Beside its sunken edit the list sinks in as well.
    s.list = CreateWindowExA(WS_EX_CLIENTEDGE, "ComboLBox", "", WS_CHILD | WS_VISIBLE | (listStyle & ~WS_BORDER), 0,
                             s.closedHeight, width,
                             std::max(0, height - s.closedHeight), hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), create->hInstance, nullptr);
  }
  AttachListToCombo(s.list, hwnd);
  LayOutComboParts(hwnd, s);
}

void Paint(HWND hwnd, HDC dc, ComboState &s) {
  RECT client;
  GetClientRect(hwnd, &client);
  // A simple combo box's client area also holds its list, so the face stops at the closed height.
  RECT face{0, 0, client.right, std::min<LONG>(client.bottom, s.closedHeight)};
  ControlFontScope font(hwnd, dc);
  HBRUSH background = ControlColors(hwnd, dc, IsDropList(hwnd) ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT);
  FillRect(dc, &face, background);
  DrawEdge(dc, &face, EDGE_SUNKEN, BF_RECT);
  if (Drops(hwnd)) {
    RECT button = ButtonRect(hwnd);
    DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH | (s.dropped ? DFCS_PUSHED : 0));
    // For a button from 82 to 98 and 2 to 22 the centre is (90, 12), and the arrow's corners are
    // (87, 11), (93, 11) and (90, 14), pointing down.
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    POINT arrow[3] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, arrow, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
  }
  // In the other kinds the edit window draws the text, so the frame and button are enough.
  if (!IsDropList(hwnd)) return;
  int current = static_cast<int>(ToList(s, LB_GETCURSEL));
  RECT item{3, 3, ButtonRect(hwnd).left - 1, face.bottom - 3};
  if (StyleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    // ODS_COMBOBOXEDIT tells the owner that it draws the face and not a row of the list. The face
    // looks selected only while it has the focus and the list is closed.
    UINT state = ODS_COMBOBOXEDIT | (s.focused && !s.dropped ? ODS_SELECTED | ODS_FOCUS : 0u);
    // With nothing selected the item number is -1 as a UINT and the item data 0, so the owner must
    // check the number before using it.
    DRAWITEMSTRUCT draw{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(current),
                        ODA_DRAWENTIRE, state, hwnd, dc, item,
                        current >= 0 ? static_cast<ULONG_PTR>(ToList(s, LB_GETITEMDATA, static_cast<WPARAM>(current))) : 0};
    SendMessageA(GetParent(hwnd), WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
    return;
  }
  if (s.focused && !s.dropped) {
    FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  SetBkMode(dc, TRANSPARENT);
  if (current >= 0) {
    std::string text = ItemText(s, current);
    RECT textRect = item;
    textRect.left += 1;
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (s.focused && !s.dropped) DrawFocusRect(dc, &item);
}

// Messages passed on to the list with the numbers of the list box.
UINT ListMessageFor(UINT message) {
  switch (message) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_GETITEMHEIGHT: return LB_GETITEMHEIGHT;
    case CB_SETITEMHEIGHT: return LB_SETITEMHEIGHT;
    case CB_GETHORIZONTALEXTENT: return LB_GETHORIZONTALEXTENT;
    case CB_SETHORIZONTALEXTENT: return LB_SETHORIZONTALEXTENT;
    default: return 0;
  }
}

}  // namespace

void CloseComboList(HWND combo, bool chosen) {
  // A window without state is passed over, and CloseUp itself ignores a list that is not down, so
  // this may be called at any time.
  if (ComboState *s = StateOf<ComboState>(combo)) CloseUp(combo, *s, chosen);
}

LRESULT CALLBACK ComboBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  LONG_PTR askedBars = 0;
  if (message == WM_NCCREATE) {
    // The scroll bars asked for belong to the list; on the combo box itself
    // they would stand beside it and narrow the room of its edit and button.
    const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
    askedBars = style & (WS_VSCROLL | WS_HSCROLL);
    if (askedBars) SetWindowLongPtrA(hwnd, GWL_STYLE, style & ~askedBars);
  }
  // A dropping list is a popup and not a child, so it is destroyed explicitly here. This has to
  // come before HandleControlLife, which deletes the state holding the list's handle.
  if (message == WM_NCDESTROY)
    if (ComboState *s = StateOf<ComboState>(hwnd); s && s->list && Drops(hwnd)) DestroyWindow(s->list);
  if (HandleControlLife<ComboState>(hwnd, message, wParam, lParam, &result)) {
    if (message == WM_NCCREATE)
      if (ComboState *s = StateOf<ComboState>(hwnd)) s->listHorizontalBar = (askedBars & WS_HSCROLL) != 0;
    if (message == WM_SETFONT) {
      ComboState *s = StateOf<ComboState>(hwnd);
      if (s->edit) SendMessageA(s->edit, WM_SETFONT, wParam, lParam);
      if (s->list) SendMessageA(s->list, WM_SETFONT, wParam, lParam);
      // Comes after both parts have the new font, since the edit's height and a simple list's
      // place depend on it.
      LayOutComboParts(hwnd, *s);
    }
    return result;
  }
  ComboState *state = StateOf<ComboState>(hwnd);
  // Windows sends some messages before WM_NCCREATE and ends with WM_NCDESTROY, when there is no
  // state to work on.
  if (!state) return DefWindowProcA(hwnd, message, wParam, lParam);
  ComboState &s = *state;
  // The selection field (-1) is the face inside its sunken edge, where the
  // list's items are the list's.
  if (message == CB_GETITEMHEIGHT && static_cast<int>(wParam) == -1) return s.closedHeight - 4;
  if (UINT listMessage = ListMessageFor(message)) {
    LRESULT answer = ToList(s, listMessage, wParam, lParam);
    // The face may be showing the item that went; an edit keeps the text it has.
    if (message == CB_DELETESTRING || message == CB_SETITEMHEIGHT) InvalidateRect(hwnd, nullptr, TRUE);
    return answer;
  }
  switch (message) {
    case WM_CREATE: OnCreate(hwnd, s, reinterpret_cast<const CREATESTRUCTA *>(lParam)); return 0;
    case WM_WINDOWPOSCHANGING: {
      // A drop-down combo keeps its closed height on screen; a new height
      // given to it sizes its list, as callers that fit the list expect.
      auto *pos = reinterpret_cast<WINDOWPOS *>(lParam);
      // With a closed height of 24, a new height of 120 makes the list 96 high and the window
      // stays 24. A request for exactly 24 changes neither, and before the list exists the size
      // passes untouched.
      if (s.list && Drops(hwnd) && pos && !(pos->flags & SWP_NOSIZE) && pos->cy != s.closedHeight) {
        s.droppedHeight = std::max(0, pos->cy - s.closedHeight);
        pos->cy = s.closedHeight;
      }
      break;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      auto *msg = reinterpret_cast<const MSG *>(lParam);
      if (s.dropped && msg && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case CB_RESETCONTENT:
      ToList(s, LB_RESETCONTENT);
      if (s.edit) SetWindowTextA(s.edit, "");
      InvalidateRect(hwnd, nullptr, TRUE);
      return CB_OKAY;
    case CB_SETCURSEL: {
      LRESULT answer = ToList(s, LB_SETCURSEL, wParam);
      ShowSelection(hwnd, s);
      return answer;
    }
    case CB_SELECTSTRING: {
      LRESULT found = ToList(s, LB_SELECTSTRING, wParam, lParam);
      // When no item matches, the edit keeps its text.
      if (found != LB_ERR) ShowSelection(hwnd, s);
      return found;
    }
    case CB_SHOWDROPDOWN:
      if (wParam)
        Drop(hwnd, s);
      else
        CloseUp(hwnd, s, false);
      return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT rect;
      GetWindowRect(hwnd, &rect);
      // Uses the full dropped height, not the height Drop fits to the items: a box at 50 with 24
      // closed and 96 dropped answers a bottom of 170.
      rect.bottom = rect.top + s.closedHeight + s.droppedHeight;
      *reinterpret_cast<RECT *>(lParam) = rect;
      return CB_OKAY;
    }
    case CB_SETDROPPEDWIDTH: s.droppedWidth = static_cast<int>(wParam); return s.droppedWidth;
    case CB_GETDROPPEDWIDTH: {
      RECT rect;
      GetWindowRect(hwnd, &rect);
      return std::max(static_cast<int>(rect.right - rect.left), s.droppedWidth);
    }
    case CB_LIMITTEXT:
      if (!s.edit) return CB_ERR;
      SendMessageA(s.edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_SETEDITSEL:
      if (!s.edit) return CB_ERR;
      // Both halves are sign-extended, so that a packed -1 arrives as -1 and not as position
      // 65535; 0 and -1 then select the whole text.
      SendMessageA(s.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                   static_cast<short>(HIWORD(lParam)));
      return TRUE;
    case CB_GETEDITSEL:
      if (!s.edit) return CB_ERR;
      return SendMessageA(s.edit, EM_GETSEL, wParam, lParam);
    // The clipboard and undo go to the edit; a drop-down list has none.
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case EM_UNDO:
      return s.edit ? SendMessageA(s.edit, message, wParam, lParam) : 0;
    case WM_SETTEXT:
      if (s.edit) return SendMessageA(s.edit, WM_SETTEXT, wParam, lParam);
      {
        // Without an edit, setting the text means choosing the item with exactly that text. The
        // search starts from the top (-1), and when it fails the -1 it returns clears the
        // selection.
        int found = static_cast<int>(ToList(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam));
        ToList(s, LB_SETCURSEL, static_cast<WPARAM>(found));
        InvalidateRect(hwnd, nullptr, TRUE);
        return found >= 0 ? TRUE : CB_ERR;
      }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (s.edit) return SendMessageA(s.edit, message, wParam, lParam);
      int current = static_cast<int>(ToList(s, LB_GETCURSEL));
      std::string text = current >= 0 ? ItemText(s, current) : std::string();
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      // A size of 0 has to be turned away here, as the subtraction below would wrap around. The
      // size counts the terminator: "Apple" into 4 bytes gives "App" and answers 3.
      if (!wParam || !lParam) return 0;
      size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
      text.copy(reinterpret_cast<char *>(lParam), n);
      reinterpret_cast<char *>(lParam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lParam);
      int code = HIWORD(wParam);
      if (from == s.list && code == LBN_SELCHANGE) {
        // The edit or face is brought up to date before CBN_SELCHANGE goes out, so the parent can
        // read the new text during the notice.
        if (!s.dropped) ShowSelection(hwnd, s);
        else if (s.edit) {
          SetEditText(s, ItemText(s, static_cast<int>(ToList(s, LB_GETCURSEL))));
        } else {
          InvalidateRect(hwnd, nullptr, TRUE);
        }
        NotifyParent(hwnd, CBN_SELCHANGE);
      } else if (from == s.list && code == LBN_DBLCLK) {
        NotifyParent(hwnd, CBN_DBLCLK);
      } else if (from == s.edit && !s.showingSelection && (code == EN_CHANGE || code == EN_UPDATE)) {
        NotifyParent(hwnd, code == EN_CHANGE ? CBN_EDITCHANGE : CBN_EDITUPDATE);
      }
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (OnKey(hwnd, s, message, wParam)) return 0;
      break;
    case WM_CHAR:
      // Printable characters go to the list, which can look for an item by them; control
      // characters such as Enter and Escape are dropped here.
      if (IsDropList(hwnd) && static_cast<unsigned char>(wParam) >= 0x20) {
        int before = static_cast<int>(ToList(s, LB_GETCURSEL));
        SendMessageA(s.list, WM_CHAR, wParam, lParam);
        if (!s.dropped && static_cast<int>(ToList(s, LB_GETCURSEL)) != before) ShowSelection(hwnd, s);
      }
      return 0;
    case WM_LBUTTONDOWN:
      // With an edit, a click beside the button only moves the focus to the edit. In a drop-down
      // list the whole face works as the button.
      if (RECT button = ButtonRect(hwnd); s.edit && !PtInRect(&button, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
        SetFocus(s.edit);
        return 0;
      }
      SetFocus(hwnd);
      if (s.dropped)
        CloseUp(hwnd, s, true);
      else
        Drop(hwnd, s);
      return 0;
    case WM_SETFOCUS:
      if (s.edit) {
        // SetFocus sends WM_KILLFOCUS back to this window before it returns, naming the edit. That
        // case returns at once for it, so no CBN_KILLFOCUS goes out ahead of the CBN_SETFOCUS
        // below.
        SetFocus(s.edit);
      } else {
        s.focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      NotifyParent(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(wParam);
      if (to == s.edit || to == s.list) return 0;
      // Leaving counts as a cancel, and closing first puts CBN_SELENDCANCEL and CBN_CLOSEUP before
      // CBN_KILLFOCUS.
      CloseUp(hwnd, s, false);
      s.focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, CBN_KILLFOCUS);
      return 0;
    }
    case WM_ENABLE:
      if (s.edit) EnableWindow(s.edit, wParam != 0);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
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
