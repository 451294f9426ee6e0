// The menu bar row and the system menu. The bar is laid out from its item
// texts in the menu font, left to right in one row; the item the menu loop
// has selected is drawn in the highlight colours.
#include "platform/win32/user/menu_bar.h"

#include <string>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/mdi_client.h"
#include "platform/win32/user/menu_record.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/non_client.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/visible_region.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

// The bar the menu loop works on and its selected item.
HWND selectedBar = nullptr;
// Means something only together with selectedBar: an item is drawn selected when both the window
// and the index match.
int selectedItem = -1;

// Also the whole width of a separator on the bar.
constexpr int kBarItemPadding = 8;  // each side of a bar item's text

// Drops the '&' that marks the underlined letter, for measuring. "&File" gives "File", "A&&B"
// gives "A&B", and a lone '&' at the very end stays.
std::string WithoutPrefix(const std::string &text) {
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

// Bar items in window coordinates from the row's left edge.
std::vector<RECT> LayOutBar(HMENU menu, const RECT &row) {
  std::vector<RECT> rects;
  std::shared_ptr<Menu> record = FindMenuRecord(menu);
  if (!record) return rects;
  // A memory DC is enough, as text is only measured here; that lets the layout run without a
  // window DC.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  int x = row.left;
  for (const MenuItem &item : record->items) {
    std::string label, keys;
    SplitMenuText(item.text, label, keys);
    std::string shown = WithoutPrefix(label);
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, shown.c_str(), int(shown.size()), &size);
    // A text 30 pixels wide takes 30 + 2 * 8 = 46 pixels.
    int width = (item.flags & MF_SEPARATOR) ? kBarItemPadding : size.cx + 2 * kBarItemPadding;
    // Separators get a rectangle too, so index i means the same item here, in the menu's list and
    // in the menu loop's selection.
    rects.push_back(RECT{x, row.top, x + width, row.bottom});
    x += width;
  }
  // The menu font is shared, so it is taken out of the DC before the DC is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  return rects;
}

HMENU BarMenu(HWND hwnd) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  // A window without WS_CHILD keeps its menu handle in the id field; HasMenuBar decides whether
  // the field may be read that way.
  return w && HasMenuBar(*w) ? reinterpret_cast<HMENU>(w->id) : nullptr;
}

}  // namespace

HFONT MenuFont() {
  // Created on the first call and kept from then on. The negative height asks GDI for a character
  // height of 11 rather than a cell height.
  static HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  return font;
}

void SplitMenuText(const std::string &text, std::string &label, std::string &keys) {
  size_t tab = text.find('\t');
  // Without a tab, find answers npos and substr takes the whole text. "&Close\tAlt+F4" splits into
  // "&Close" and "Alt+F4".
  label = text.substr(0, tab);
  keys = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

bool HasMenuBar(const Window &window) {
  // In a child window the id field is not a menu, so the style is tested first. IsMenu makes a bar
  // whose menu was destroyed count as no bar.
  return !(window.style & WS_CHILD) && window.id && IsMenu(reinterpret_cast<HMENU>(window.id));
}

void ForgetWindowMenus(Window &window) {
  // Must come before the id is cleared, since HasMenuBar reads it. With both fields zeroed, a
  // second call destroys nothing.
  if (HasMenuBar(window)) DestroyMenu(reinterpret_cast<HMENU>(window.id));
  if (window.systemMenu) DestroyMenu(window.systemMenu);
  window.id = 0;
  window.systemMenu = nullptr;
  // Otherwise a later window that got the same handle value could be drawn with a selected item.
  if (selectedBar == window.handle) selectedBar = nullptr;
}

void DrawMenuBarRow(HWND hwnd, HDC dc, const RECT &row) {
  HMENU menu = BarMenu(hwnd);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_MENU));
  // The whole row is painted first, so it gets its background even when there is no menu to draw.
  FillRect(dc, &row, face);
  DeleteObject(face);
  std::shared_ptr<Menu> record = FindMenuRecord(menu);
  if (!record) return;
  std::vector<RECT> rects = LayOutBar(menu, row);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  // With an opaque background, the second text pass of a greyed item would wipe out the etched one
  // beneath it, and text would paint over the highlight.
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < rects.size(); ++i) {
    const MenuItem &item = record->items[i];
    if (item.flags & MF_SEPARATOR) continue;
    RECT r = rects[i];
    const bool selected = hwnd == selectedBar && int(i) == selectedItem;
    if (selected) {
      HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(dc, &r, highlight);
      DeleteObject(highlight);
    }
    std::string label, keys;
    SplitMenuText(item.text, label, keys);
    // A selected greyed item skips the etching and gets plain grey text on the highlight.
    if ((item.flags & MF_GRAYED) && !selected) {
      // Etched: the highlight colour one pixel down and right, grey over it.
      RECT shifted = r;
      OffsetRect(&shifted, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawText(dc, label.c_str(), int(label.size()), &shifted, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    SetTextColor(dc, GetSysColor((item.flags & MF_GRAYED) ? COLOR_GRAYTEXT
                                 : selected                ? COLOR_HIGHLIGHTTEXT
                                                           : COLOR_MENUTEXT));
    // The label goes in with its '&', which DrawText turns into the underline, while the rectangle
    // was measured without it.
    DrawText(dc, label.c_str(), int(label.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  // The DC belongs to the caller and gets its own font back.
  SelectObject(dc, old);
}

std::vector<RECT> MenuBarItemRects(HWND hwnd) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  HMENU menu = BarMenu(hwnd);
  if (!w || !menu) return {};
  // The layout is in window coordinates; adding the window's corner makes them screen coordinates.
  // With the frame at left 100, an item at 4 ends up at 104.
  std::vector<RECT> rects = LayOutBar(menu, LayOutNonClient(hwnd).menuBar);
  RECT frame;
  GetWindowRect(hwnd, &frame);
  for (RECT &r : rects) OffsetRect(&r, frame.left, frame.top);
  return rects;
}

void SetMenuBarSelection(HWND hwnd, int index) {
  // A negative index clears the selection whichever window held it; the redraw then shows the new
  // state on hwnd's bar.
  selectedBar = index < 0 ? nullptr : hwnd;
  selectedItem = index;
  DrawMenuBar(hwnd);
}

// ---- GetMenu ----
HMENU GetMenu(HWND hWnd) {
  RequireWindowThread("GetMenu");
  return BarMenu(hWnd);
}

// ---- SetMenu ----
BOOL SetMenu(HWND hWnd, HMENU hMenu) {
  RequireWindowThread("SetMenu");
  std::shared_ptr<Window> w = FindWindowRecord(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Refused because a child's id field is not a menu; storing a handle there would overwrite its
  // id.
  if (w->style & WS_CHILD) {
    SetLastError(ERROR_CHILD_WINDOW_NOMENU);
    return FALSE;
  }
  if (hMenu && !IsMenu(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  w->id = reinterpret_cast<LONG_PTR>(hMenu);
  // SWP_FRAMECHANGED has the non-client area worked out again, as the menu row may have appeared
  // or gone. The zero position and size are ignored because of the other flags.
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

// ---- DrawMenuBar ----
BOOL DrawMenuBar(HWND hWnd) {
  RequireWindowThread("DrawMenuBar");
  std::shared_ptr<Window> w = FindWindowRecord(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT row = LayOutNonClient(hWnd).menuBar;
  // An empty row means there is no bar to draw. That, or a frame that is not to be drawn now,
  // still counts as success.
  if (row.right <= row.left || !FrameDrawsNow(hWnd)) return TRUE;
  if (HDC dc = GetWindowDC(hWnd)) {
    DrawMenuBarRow(hWnd, dc, row);
    ReleaseDC(hWnd, dc);
  }
  return TRUE;
}

// ---- GetSystemMenu ----
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
  RequireWindowThread("GetSystemMenu");
  std::shared_ptr<Window> w = FindWindowRecord(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (bRevert) {
    if (w->systemMenu) DestroyMenu(w->systemMenu);
    // Cleared so that the next call without bRevert builds a fresh menu instead of handing out the
    // destroyed one.
    w->systemMenu = nullptr;
    return nullptr;
  }
  // Later calls give back the same handle, so changes a program made to its copy stay. The greying
  // is not worked out again here; it reflects the styles at the time the menu was made.
  if (w->systemMenu) return w->systemMenu;
  // If no menu can be made, the appends below return FALSE and null is stored and answered, so the
  // next call tries again.
  HMENU menu = CreatePopupMenu();
  const DWORD style = w->style;
  const bool mdiChild = (w->exStyle & WS_EX_MDICHILD) != 0;
  auto grey = [](bool allowed) { return allowed ? UINT(MF_ENABLED) : UINT(MF_GRAYED); };
  AppendMenuA(menu, grey(style & (WS_MINIMIZE | WS_MAXIMIZE)), SC_RESTORE, "&Restore");
  AppendMenuA(menu, MF_ENABLED, SC_MOVE, "&Move");
  AppendMenuA(menu, grey(style & WS_THICKFRAME), SC_SIZE, "&Size");
  // The window needs the button and must not be in that state already: with WS_MINIMIZEBOX and
  // WS_MINIMIZE both set, Minimize is grey and Restore enabled.
  AppendMenuA(menu, grey((style & WS_MINIMIZEBOX) && !(style & WS_MINIMIZE)), SC_MINIMIZE, "Mi&nimize");
  AppendMenuA(menu, grey((style & WS_MAXIMIZEBOX) && !(style & WS_MAXIMIZE)), SC_MAXIMIZE, "Ma&ximize");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_ENABLED, SC_CLOSE, mdiChild ? "&Close\tCtrl+F4" : "&Close\tAlt+F4");
  if (mdiChild) AppendMenuA(menu, MF_ENABLED, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
  // From here on the window owns the menu, and ForgetWindowMenus destroys it.
  w->systemMenu = menu;
  return menu;
}
