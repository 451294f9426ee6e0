// The menu loop and the popup windows it shows. One loop runs at a time; it
// takes every message from the queue itself, keeps the keys and the clicks
// that steer the menu, and dispatches the rest (paints, timers, posts) as
// usual.
#include "platform/win32/user/menu_loop.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_record.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_classes.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_thread.h"

namespace {

constexpr int kBorder = 3;
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 8;
constexpr int kCheckColumn = 18;
constexpr int kArrowColumn = 16;
constexpr int kKeyGap = 16;

// Greyed and disabled items pass this test, so the arrow keys and the mouse can highlight them;
// Enabled is what later stops their command.
bool Selectable(const MenuItem &item) { return !(item.flags & (MF_SEPARATOR | MF_MENUBARBREAK)); }
bool Enabled(const MenuItem &item) { return !(item.flags & (MF_GRAYED | MF_DISABLED)); }

// The letter after the item's '&', lower case; 0 for none.
int Mnemonic(const std::string &text) {
  // Stopping one short of the end means a trailing '&' names nothing. A doubled "&&" is a literal
  // ampersand and is stepped over whole, so "Save && E&xit" gives 'x'.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return std::tolower(static_cast<unsigned char>(text[i + 1]));
    ++i;
  }
  return 0;
}

void DrawPopupMenuText(HDC dc, const std::string &text, RECT r, UINT format, bool etched, COLORREF color) {
  // The highlight copy has to be drawn first: the text in its own colour then covers it, except
  // for the one-pixel rim at the lower right.
  if (etched) {
    RECT shifted = r;
    OffsetRect(&shifted, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawText(dc, text.c_str(), int(text.size()), &shifted, format);
  }
  SetTextColor(dc, color);
  DrawText(dc, text.c_str(), int(text.size()), &r, format);
}

// Item rectangles of a popup in its client coordinates, and its size.
struct PopupLayout {
  std::vector<RECT> items;
  SIZE size{0, 0};
};

// Measures a popup from its current items. Opening, painting and hit-testing each call it afresh,
// so the three agree as long as the items stay the same. A handle with no record gives no
// rectangles and a size of 0 by 0.
PopupLayout LayOutPopup(HMENU menu) {
  PopupLayout layout;
  std::shared_ptr<Menu> record = FindMenuRecord(menu);
  if (!record) return layout;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  int labelWidth = 0, keyWidth = 0, y = kBorder;
  for (const MenuItem &item : record->items) {
    std::string label, keys;
    SplitMenuText(item.text, label, keys);
    RECT measured{0, 0, 0, 0};
    DrawText(dc, label.c_str(), int(label.size()), &measured, DT_SINGLELINE | DT_CALCRECT);
    labelWidth = std::max<int>(labelWidth, measured.right);
    if (!keys.empty()) {
      SIZE size{0, 0};
      GetTextExtentPoint32(dc, keys.c_str(), int(keys.size()), &size);
      keyWidth = std::max<int>(keyWidth, size.cx);
    }
    const int height = (item.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
    // The right edge stays 0 for now, because the common width depends on the widest label and key
    // text, known only after the loop.
    layout.items.push_back(RECT{kBorder, y, 0, y + height});
    y += height;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  // The key column and its gap count only if some item has key text. With labels up to 60 wide and
  // keys up to 40, the width is 18 + 60 + 16 + 40 + 16 = 150, and the window is 156 wide with its
  // two borders.
  const int width = kCheckColumn + labelWidth + (keyWidth ? kKeyGap + keyWidth : 0) + kArrowColumn;
  for (RECT &r : layout.items) r.right = kBorder + width;
  layout.size = SIZE{width + 2 * kBorder, y + kBorder};
  return layout;
}

// What each open popup window shows.
struct PopupWindow {
  // Mirrors one entry of the loop's levels_ for the window procedure, which is handed nothing but
  // a window handle. OpenPopup adds to both lists, CloseLevels removes from both and Select
  // updates both selections; a change to one must be made to the other.
  HWND hwnd;
  HMENU menu;
  int selected;
};
std::vector<PopupWindow> &Popups() {
  static std::vector<PopupWindow> popups;
  return popups;
}
// The pointer goes into the vector, so it holds only until a popup is next added or removed. Null
// means the window is not, or no longer, an open popup.
PopupWindow *PopupOf(HWND hwnd) {
  for (PopupWindow &p : Popups())
    if (p.hwnd == hwnd) return &p;
  return nullptr;
}

void Fill(HDC dc, const RECT &r, int colour) {
  HBRUSH brush = CreateSolidBrush(GetSysColor(colour));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// With a picture, the bitmap is copied centred in the check column at its own size. With none, a
// tick is drawn with the pen.
void DrawCheck(HDC dc, const RECT &r, COLORREF colour, HBITMAP picture) {
  if (picture) {
    BITMAP info{};
    GetObject(picture, sizeof info, &info);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture);
    BitBlt(dc, r.left + (kCheckColumn - info.bmWidth) / 2, (r.top + r.bottom - info.bmHeight) / 2, info.bmWidth,
           info.bmHeight, source, 0, 0, SRCCOPY);
    // The bitmap belongs to the menu item, so it is taken out of the memory DC before that DC is
    // deleted, and is not deleted itself.
    SelectObject(source, old);
    DeleteDC(source);
    return;
  }
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  const int x = r.left + 5, y = (r.top + r.bottom) / 2;
  // The same thin tick is drawn three times, each one pixel lower, which makes its strokes three
  // pixels thick.
  for (int d = 0; d < 3; ++d) {
    MoveToEx(dc, x, y - 1 + d, nullptr);
    LineTo(dc, x + 2, y + 1 + d);
    LineTo(dc, x + 7, y - 4 + d);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawArrow(HDC dc, const RECT &r, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  const int x = r.right - kArrowColumn / 2 - 2, y = (r.top + r.bottom) / 2;
  // Four vertical lines, each shorter than the last, fill a triangle pointing right. LineTo leaves
  // out its end point, so they are 7, 5, 3 and 1 pixels high.
  for (int d = 0; d < 4; ++d) {
    MoveToEx(dc, x + d, y - 3 + d, nullptr);
    LineTo(dc, x + d, y + 4 - d);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void PaintPopup(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // The popup may have no entry or its menu may be gone; the background and the edge are still
  // drawn then, and BeginPaint is still matched by EndPaint.
  const PopupWindow *popup = PopupOf(hwnd);
  std::shared_ptr<Menu> record = popup ? FindMenuRecord(popup->menu) : nullptr;
  RECT client;
  GetClientRect(hwnd, &client);
  Fill(dc, client, COLOR_MENU);
  DrawEdge(dc, &client, EDGE_RAISED, BF_RECT);
  if (record) {
    PopupLayout layout = LayOutPopup(popup->menu);
    HFONT bold = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < record->items.size() && i < layout.items.size(); ++i) {
      const MenuItem &item = record->items[i];
      RECT r = layout.items[i];
      if (item.flags & MF_SEPARATOR) {
        // A two-pixel strip across the middle of the row: for a separator from 21 to 29 it runs
        // from 24 to 26.
        RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        continue;
      }
      const bool selected = int(i) == popup->selected;
      if (selected) Fill(dc, r, COLOR_HIGHLIGHT);
      const COLORREF text = GetSysColor(!Enabled(item) ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
      SetTextColor(dc, text);
      // A checked item gets its own picture or, without one, the drawn tick. An unchecked item
      // gets a mark only if it has a picture for that state.
      if (item.flags & MF_CHECKED) DrawCheck(dc, r, text, item.checked);
      else if (item.unchecked) DrawCheck(dc, r, text, item.unchecked);
      std::string label, keys;
      SplitMenuText(item.text, label, keys);
      // The font is chosen again for each item, so that the bold of a default item does not carry
      // over to the next one.
      SelectObject(dc, (item.flags & MF_DEFAULT) ? bold : MenuFont());
      RECT labelRect{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
      // A greyed item not under the highlight is etched: its text in the
      // highlight colour one pixel down and right, then grey over it.
      const bool etched = !Enabled(item) && !selected;
      DrawPopupMenuText(dc, label, labelRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT, etched, text);
      if (!keys.empty()) DrawPopupMenuText(dc, keys, labelRect, DT_SINGLELINE | DT_VCENTER | DT_RIGHT, etched, text);
      if (item.popup) DrawArrow(dc, r, text);
    }
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // DC.
    SelectObject(dc, oldFont);
    DeleteObject(bold);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PopupProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: PaintPopup(hwnd); return 0;
    // PaintPopup fills the whole client area itself, so reporting the background as erased avoids
    // a second fill and its flicker.
    case WM_ERASEBKGND: return TRUE;
    // A click on a popup must not activate it, so the owner stays the active window while its menu
    // is open.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterPopupMenuClass() {
  WNDCLASSA cls{};
  cls.style = CS_GLOBALCLASS | CS_SAVEBITS;
  cls.lpfnWndProc = PopupProcedure;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = POPUPMENU_CLASS;
  RegisterClassA(&cls);
}

namespace {

// The cast succeeds only if the current clock is a ManualClock; Run uses this to decide whether a
// modal driver may act in place of input.
bool UnderManualClock() { return dynamic_cast<const ManualClock *>(&CurrentClock()) != nullptr; }

// In non-interactive mode, or while a served request refuses modal runs,
// nobody is there to choose from a menu.
bool NobodyToAsk(const char *what) {
  if (IsNonInteractiveMode()) LogNonInteractive(std::string(what) + " cancelled (non-interactive)");
  else if (ModalRunRefused()) LogNonInteractive(std::string(what) + " refused while a request is served");
  else return false;
  return true;
}

class MenuLoop;
// Null when no loop runs. Run sets it for its duration; EndMenu reaches the loop through it, and
// TrackPopupMenu and RunMenuBarLoop refuse to start while it is set.
MenuLoop *openLoop = nullptr;

// Holds the state of one menu session. Input goes through Handle to Key, Letter or Mouse, which
// move the selection, open and close levels, or set done_; the handlers never leave the loop
// themselves. Run alone tears everything down, so each way out passes the same closing
// notifications.
class MenuLoop {
 public:
  // A loop on the owner's bar (bar set) or on one popup (TrackPopupMenu, or
  // the system menu when `system`).
  MenuLoop(HWND owner, HMENU bar, UINT flags, bool system)
      : owner_(owner), bar_(bar), flags_(flags), system_(system) {}

  // Runs until an item is chosen or the menu is cancelled; answers the
  // chosen id or 0.
  UINT Run(HMENU popup, POINT at, LPARAM start) {
    ModalLoopScope scope(std::string("menu loop of window ") + std::to_string(reinterpret_cast<uintptr_t>(owner_)));
    RegisterSystemClasses();
    MenuLoop *outer = openLoop;
    openLoop = this;
    Notify(WM_ENTERMENULOOP, bar_ ? FALSE : TRUE, 0);
    Notify(WM_INITMENU, reinterpret_cast<WPARAM>(bar_ ? bar_ : popup), 0);
    if (bar_) {
      StartOnBar(start);
    } else {
      // A tracked popup starts with nothing highlighted, since TrackPopupMenu passes a start of 0.
      // The system menu passes 1 and gets its first selectable item highlighted.
      OpenPopup(popup, 0, at, flags_);
      if (start) SelectNext(+1);
    }
    while (!done_) {
      MSG msg;
      // The message is only looked at, so that WM_ENTERIDLE goes out when the queue is empty and
      // before GetMessageA blocks.
      if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        HWND shown = levels_.empty() ? nullptr : levels_.back().hwnd;
        Notify(WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(shown));
        // The owner may call EndMenu while it handles WM_ENTERIDLE, so the flag is tested before
        // anything waits.
        if (done_) break;
        // Under a test's clock a test's driver stands in for the user.
        if (UnderManualClock() && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) &&
            RunNextModalDriver(shown ? shown : owner_))
          continue;
      }
      // Looking at the queue can also deliver sent messages whose handlers cancel the menu.
      // Leaving here keeps the waiting message in the queue for whoever reads it next.
      if (done_) break;
      if (!GetMessageA(&msg, nullptr, 0, 0)) {
        // WM_QUIT is not meant for the menu. Taking it removed it from the queue, so it is posted
        // again with its exit code for the loop outside this one.
        PostQuitMessage(int(msg.wParam));
        break;
      }
      Handle(msg);
    }
    // The popups go before the closing notifications, so the owner hears WM_MENUSELECT with 0xFFFF
    // and WM_EXITMENULOOP when none is left open.
    CloseLevels(0);
    if (bar_) SetMenuBarSelection(owner_, -1);
    Notify(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    Notify(WM_EXITMENULOOP, bar_ ? FALSE : TRUE, 0);
    openLoop = outer;
    return chosen_;
  }

  // Only marks the loop as finished, so it may be called from a handler that the loop itself is
  // sending to: levels_ stays untouched until Run closes it. The posted WM_NULL wakes GetMessageA
  // if the loop is waiting there.
  void Cancel() {
    done_ = true;
    PostMessageA(owner_, WM_NULL, 0, 0);
  }

  // The bar loop starts with this item's popup open (a click on the bar).
  void StartAtBarItem(int index) { startItem_ = index; }

 private:
  // One open popup, outermost first in levels_. In a popup loop, entry 0 is the popup being
  // tracked; in a bar loop it is the one dropped from the bar, and an empty list means that the
  // selection is on the bar itself.
  struct Level {
    HMENU menu;
    HWND hwnd;
    int selected = -1;
  };

  void Notify(UINT message, WPARAM wParam, LPARAM lParam) {
    // The owner is checked each time, because a handler of an earlier notification may have
    // destroyed it.
    if (!(flags_ & TPM_NONOTIFY) && IsWindow(owner_)) SendMessageA(owner_, message, wParam, lParam);
  }

  std::shared_ptr<Menu> Record(HMENU menu) const { return FindMenuRecord(menu); }

  // ---- the bar ----
  void StartOnBar(LPARAM start) {
    std::shared_ptr<Menu> bar = Record(bar_);
    // A bar without items has nothing to select, so the loop ends before it reads a message.
    if (!bar || bar->items.empty()) {
      done_ = true;
      return;
    }
    // An item set by StartAtBarItem wins over the letter. An index outside the bar falls through
    // to the cases below.
    if (startItem_ >= 0 && size_t(startItem_) < bar->items.size()) {
      SelectOnBar(startItem_);
      DropBarItem();
      return;
    }
    if (start && start != ' ') {
      for (size_t i = 0; i < bar->items.size(); ++i)
        if (Mnemonic(bar->items[i].text) == std::tolower(int(start))) {
          SelectOnBar(int(i));
          DropBarItem();
          return;
        }
      // No item on the bar has this letter: beep and end the loop without opening anything.
      MessageBeep(0);
      done_ = true;
      return;
    }
    // Started without a letter, as by F10 or Alt alone, the loop highlights the first item and
    // leaves its popup closed until a key or click asks for it.
    SelectOnBar(0);
  }

  void SelectOnBar(int index) {
    std::shared_ptr<Menu> bar = Record(bar_);
    if (!bar) return;
    barSelected_ = index;
    SetMenuBarSelection(owner_, index);
    // The index is not checked here; callers must pass a position within the bar's items.
    const MenuItem &item = bar->items[size_t(index)];
    // The low word is the item's position if it has a popup and its command id if not, as
    // WM_MENUSELECT defines it.
    Notify(WM_MENUSELECT, MAKEWPARAM(item.popup ? UINT(index) : item.id, (item.flags & 0xFFFF) | MF_HILITE),
           reinterpret_cast<LPARAM>(bar_));
  }

  void MoveOnBar(int step) {
    std::shared_ptr<Menu> bar = Record(bar_);
    if (!bar) return;
    // Noted before the levels close, so that moving from an item with its popup open opens the
    // popup of the next item too.
    const bool dropped = !levels_.empty();
    CloseLevels(0);
    const int count = int(bar->items.size());
    int index = barSelected_;
    for (int n = 0; n < count; ++n) {
      // Adding the count keeps the remainder from going negative: with 3 items, a step of -1 from
      // item 0 gives (0 - 1 + 3) % 3 = 2. At most one full round is made, so a bar with nothing
      // selectable ends where it began.
      index = (index + step + count) % count;
      if (Selectable(bar->items[size_t(index)])) break;
    }
    SelectOnBar(index);
    if (dropped) DropBarItem();
  }

  void DropBarItem() {
    std::shared_ptr<Menu> bar = Record(bar_);
    std::vector<RECT> rects = MenuBarItemRects(owner_);
    if (!bar || barSelected_ < 0 || size_t(barSelected_) >= rects.size()) return;
    const MenuItem &item = bar->items[size_t(barSelected_)];
    // A bar item without a popup is a command of its own, so dropping it means choosing it.
    if (!item.popup) {
      Choose(item);
      return;
    }
    const RECT &r = rects[size_t(barSelected_)];
    OpenPopup(item.popup, barSelected_, POINT{r.left, r.bottom}, TPM_LEFTALIGN | TPM_TOPALIGN);
    SelectNext(+1);
  }

  // ---- popups ----
  void OpenPopup(HMENU menu, int indexInParent, POINT at, UINT align) {
    // Sent before the layout is measured, so items that the owner adds, greys or checks in its
    // handler are counted in the popup's size.
    Notify(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(indexInParent, system_ ? TRUE : FALSE));
    PopupLayout layout = LayOutPopup(menu);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int x = at.x, y = at.y;
    if (align & TPM_RIGHTALIGN) x -= layout.size.cx;
    else if (align & TPM_CENTERALIGN) x -= layout.size.cx / 2;
    if (align & TPM_BOTTOMALIGN) y -= layout.size.cy;
    else if (align & TPM_VCENTERALIGN) y -= layout.size.cy / 2;
    // Keeps the popup on the screen: 150 wide, asked for at 600 on a 640-wide screen, it moves to
    // 490. One larger than the screen starts at 0 and runs off the far side.
    x = std::clamp<int>(x, 0, std::max<int>(0, screenWidth - layout.size.cx));
    y = std::clamp<int>(y, 0, std::max<int>(0, screenHeight - layout.size.cy));
    HWND hwnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, POPUPMENU_CLASS, "", WS_POPUP, x, y, layout.size.cx,
                                layout.size.cy, owner_, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Both lists get their entry before the window is shown, so that its first paint finds the
    // menu to draw.
    Popups().push_back(PopupWindow{hwnd, menu, -1});
    levels_.push_back(Level{menu, hwnd});
    if (hwnd) ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  }

  void CloseLevels(size_t keep) {
    // Closes from the innermost level outwards until `keep` remain. Each popup leaves both lists
    // before its window is destroyed, so messages sent during the destruction no longer find it.
    while (levels_.size() > keep) {
      HWND hwnd = levels_.back().hwnd;
      levels_.pop_back();
      std::erase_if(Popups(), [&](const PopupWindow &p) { return p.hwnd == hwnd; });
      if (hwnd) DestroyWindow(hwnd);
    }
  }

  void Select(size_t level, int index, UINT mouse) {
    Level &l = levels_[level];
    std::shared_ptr<Menu> record = Record(l.menu);
    // Choosing the current item again does nothing, which keeps its submenu open while the mouse
    // moves within the item.
    if (!record || index == l.selected) return;
    // Popups deeper than this level belong to the item being left.
    CloseLevels(level + 1);
    l.selected = index;
    if (PopupWindow *p = PopupOf(l.hwnd)) p->selected = index;
    if (l.hwnd) InvalidateRect(l.hwnd, nullptr, FALSE);
    // A negative index clears the highlight and sends no notification.
    if (index < 0) return;
    const MenuItem &item = record->items[size_t(index)];
    Notify(WM_MENUSELECT,
           MAKEWPARAM(item.popup ? UINT(index) : item.id,
                      (item.flags & 0xFFFF) | MF_HILITE | mouse | (system_ ? MF_SYSMENU : 0)),
           reinterpret_cast<LPARAM>(l.menu));
  }

  void SelectNext(int step) {
    if (levels_.empty()) return;
    Level &l = levels_.back();
    std::shared_ptr<Menu> record = Record(l.menu);
    if (!record || record->items.empty()) return;
    const int count = int(record->items.size());
    // With nothing selected, the search starts just outside the list, so a step down tries item 0
    // first and a step up tries the last one.
    int index = l.selected < 0 ? (step > 0 ? -1 : count) : l.selected;
    for (int n = 0; n < count; ++n) {
      // Wraps at both ends: with 5 items, a step of -1 from 0 gives (-1 % 5 + 5) % 5 = 4. If no
      // item is selectable, the selection stays as it was.
      index = ((index + step) % count + count) % count;
      if (Selectable(record->items[size_t(index)])) {
        Select(levels_.size() - 1, index, 0);
        return;
      }
    }
  }

  // Opens the selected item's popup, or chooses its command.
  void Activate(size_t level, bool byMouse) {
    Level &l = levels_[level];
    std::shared_ptr<Menu> record = Record(l.menu);
    if (!record || l.selected < 0) return;
    const MenuItem &item = record->items[size_t(l.selected)];
    if (item.popup) {
      // A greyed submenu does not open, and one that is already open is not opened twice.
      if (!Enabled(item) || levels_.size() > level + 1) return;
      RECT frame;
      GetWindowRect(l.hwnd, &frame);
      PopupLayout layout = LayOutPopup(l.menu);
      const RECT &r = layout.items[size_t(l.selected)];
      // The submenu overlaps the parent's right border and sits one border higher than its item,
      // so that its first row lines up: for an item at 21, the window starts at 18 and its first
      // row is at 21. OpenPopup grows levels_, so `l` must not be used after this call.
      OpenPopup(item.popup, l.selected, POINT{frame.right - kBorder, frame.top + r.top - kBorder}, 0);
      // From the keyboard the first item is highlighted at once; with the mouse the pointer
      // decides.
      if (!byMouse) SelectNext(+1);
      return;
    }
    if (!Enabled(item) && byMouse) return;  // a click on a greyed item leaves the menu open
    Choose(item);
  }

  // Ends the loop in any case. For a greyed item or a separator chosen_ stays 0, which callers
  // treat as cancelled, so no command goes out.
  void Choose(const MenuItem &item) {
    done_ = true;
    if (!Enabled(item) || (item.flags & MF_SEPARATOR)) return;
    chosen_ = item.id;
  }

  // ---- input ----
  void Handle(MSG &msg) {
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        // Makes the character message for a letter key. It comes back through the queue and
        // reaches Letter, while Key handles the steering keys.
        TranslateMessage(&msg);
        Key(UINT(msg.wParam));
        return;
      case WM_KEYUP:
      case WM_SYSKEYUP:
        // Alt pressed again closes the menu as it comes up, so that its
        // release does not open the menu again.
        if (msg.wParam == VK_MENU && altDown_) done_ = true;
        return;
      case WM_CHAR:
      case WM_SYSCHAR:
        Letter(int(msg.wParam));
        return;
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
        Mouse(msg);
        return;
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
        if (msg.hwnd == owner_ && msg.wParam == HTMENU && bar_) {
          BarClick(POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)});
          return;
        }
        // A press on any other non-client area closes the menu and is not passed on.
        done_ = true;
        return;
      case WM_NCMOUSEMOVE:
      // Dropped rather than dispatched, so the window under the pointer does not react while the
      // menu is open.
      case WM_NCLBUTTONUP:
        return;
    }
    DispatchMessageA(&msg);
  }

  void Key(UINT vk) {
    switch (vk) {
      case VK_ESCAPE:
        // Escape steps back one popup at a time. On a bar the last popup closes to the bar, and
        // the next Escape ends the loop; without a bar, the first popup cannot close by itself, so
        // Escape there ends the loop.
        if (levels_.size() > (bar_ ? 0u : 1u)) {
          CloseLevels(levels_.size() - 1);
          if (levels_.empty() && bar_) SelectOnBar(barSelected_);
        } else {
          done_ = true;
        }
        return;
      case VK_MENU:
        // Records that Alt went down inside the loop. The release of an Alt held since before the
        // menu opened, as after Alt+letter, therefore does not close it.
        altDown_ = true;
        return;
      case VK_F10:
        done_ = true;
        return;
      case VK_UP:
      case VK_DOWN:
        if (levels_.empty()) DropBarItem();
        else SelectNext(vk == VK_DOWN ? +1 : -1);
        return;
      case VK_RIGHT: {
        if (!levels_.empty()) {
          std::shared_ptr<Menu> record = Record(levels_.back().menu);
          const int selected = levels_.back().selected;
          // Right opens an enabled submenu. On any other item, or with no popup open, it moves
          // along the bar, if there is one.
          if (record && selected >= 0 && record->items[size_t(selected)].popup &&
              Enabled(record->items[size_t(selected)])) {
            Activate(levels_.size() - 1, false);
            return;
          }
        }
        if (bar_) MoveOnBar(+1);
        return;
      }
      case VK_LEFT:
        // Left closes a submenu back to its parent. From the outermost popup it moves along the
        // bar instead, and does nothing in a loop without one.
        if (levels_.size() > 1) CloseLevels(levels_.size() - 1);
        else if (bar_) MoveOnBar(-1);
        return;
      case VK_RETURN:
        if (levels_.empty()) DropBarItem();
        else Activate(levels_.size() - 1, false);
        return;
    }
  }

  void Letter(int ch) {
    // Only the innermost open menu is searched, or the bar if no popup is open. If two items share
    // a letter, the first one is acted on.
    HMENU menu = levels_.empty() ? bar_ : levels_.back().menu;
    std::shared_ptr<Menu> record = Record(menu);
    if (!record) return;
    const int wanted = std::tolower(ch & 0xFF);
    for (size_t i = 0; i < record->items.size(); ++i) {
      if (!Selectable(record->items[i]) || Mnemonic(record->items[i].text) != wanted) continue;
      ActOn(int(i), true);
      return;
    }
    LRESULT answer = IsWindow(owner_) ? SendMessageA(owner_, WM_MENUCHAR,
                                                     MAKEWPARAM(ch & 0xFF, (levels_.empty() ? 0 : MF_POPUP) |
                                                                               (system_ ? MF_SYSMENU : 0)),
                                                     reinterpret_cast<LPARAM>(menu))
                                      : 0;
    // The owner's answer has the action in its high word and an item position in its low word.
    // MNC_IGNORE, or an owner that is gone, gives the beep.
    switch (HIWORD(answer)) {
      case MNC_CLOSE: done_ = true; return;
      case MNC_EXECUTE: ActOn(int(LOWORD(answer)), true); return;
      case MNC_SELECT: ActOn(int(LOWORD(answer)), false); return;
      default: MessageBeep(0); return;
    }
  }

  // Selects item `index` of the innermost menu (the bar when none is open),
  // and with `execute` opens or chooses it.
  void ActOn(int index, bool execute) {
    HMENU menu = levels_.empty() ? bar_ : levels_.back().menu;
    std::shared_ptr<Menu> record = Record(menu);
    // The index may come from the owner's answer to WM_MENUCHAR, so it is checked against the
    // items here.
    if (!record || index < 0 || size_t(index) >= record->items.size()) return;
    if (levels_.empty()) {
      SelectOnBar(index);
      if (execute) DropBarItem();
      return;
    }
    Select(levels_.size() - 1, index, 0);
    if (execute) Activate(levels_.size() - 1, false);
  }

  // The open level whose window is hwnd, or -1.
  int LevelOf(HWND hwnd) const {
    for (size_t i = 0; i < levels_.size(); ++i)
      if (levels_[i].hwnd == hwnd) return int(i);
    return -1;
  }

  int ItemAt(size_t level, POINT client) const {
    PopupLayout layout = LayOutPopup(levels_[level].menu);
    std::shared_ptr<Menu> record = Record(levels_[level].menu);
    for (size_t i = 0; record && i < layout.items.size(); ++i) {
      const RECT &r = layout.items[i];
      // The right and bottom edges are outside, so a point between two rows belongs to the lower
      // one. Separators and the border answer -1.
      if (client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom)
        return Selectable(record->items[i]) ? int(i) : -1;
    }
    return -1;
  }

  void Mouse(const MSG &msg) {
    const int level = LevelOf(msg.hwnd);
    const bool button = msg.message != WM_MOUSEMOVE;
    // A right click chooses in a bar loop; in a popup loop it does so only under TPM_RIGHTBUTTON.
    const bool rightCounts = bar_ || (flags_ & TPM_RIGHTBUTTON);
    const bool right = msg.message == WM_RBUTTONDOWN || msg.message == WM_RBUTTONUP || msg.message == WM_RBUTTONDBLCLK;
    if (level < 0) {
      // A press outside the popups closes the menu, but a release does not, so letting go of the
      // button that opened the menu leaves it open.
      if (button && (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN)) done_ = true;
      return;
    }
    const int index = ItemAt(size_t(level), POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)});
    if (index < 0) return;
    // The selection comes first because Activate works on the selected item. A press or a move
    // only highlights; the release chooses, so the user can press, drag to another item and let go
    // there.
    Select(size_t(level), index, MF_MOUSESELECT);
    if (msg.message == WM_LBUTTONUP || (msg.message == WM_RBUTTONUP && rightCounts && right))
      Activate(size_t(level), true);
  }

  void BarClick(POINT screen) {
    std::vector<RECT> rects = MenuBarItemRects(owner_);
    for (size_t i = 0; i < rects.size(); ++i) {
      const RECT &r = rects[i];
      if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) continue;
      // A second click on the item whose popup is open closes that popup but leaves the loop
      // running on the bar.
      if (int(i) == barSelected_ && !levels_.empty()) {
        CloseLevels(0);
        return;
      }
      CloseLevels(0);
      SelectOnBar(int(i));
      DropBarItem();
      return;
    }
  }

  HWND owner_;
  HMENU bar_;
  UINT flags_;
  bool system_;
  // Position of the highlighted bar item; -1 until SelectOnBar first runs.
  int barSelected_ = -1;
  int startItem_ = -1;
  bool altDown_ = false;
  std::vector<Level> levels_;
  bool done_ = false;
  // Id of the chosen item; 0 stands for nothing chosen.
  UINT chosen_ = 0;
};

// Where the system menu opens: under the window's top-left corner, below
// its caption.
POINT SystemMenuPoint(HWND hwnd) {
  RECT frame;
  GetWindowRect(hwnd, &frame);
  return POINT{frame.left + GetSystemMetrics(SM_CXFRAME), frame.top + GetSystemMetrics(SM_CYFRAME) +
                                                              GetSystemMetrics(SM_CYCAPTION)};
}

void Deliver(HWND owner, UINT id, bool system) {
  // The command is posted, not sent, and only after Run has returned, so the owner handles it with
  // the menu gone and may open another one. The owner may have been destroyed meanwhile, hence the
  // check.
  if (id && IsWindow(owner)) PostMessageA(owner, system ? WM_SYSCOMMAND : WM_COMMAND, id, 0);
}

}  // namespace

// ---- TrackPopupMenu ----
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT *) {
  RequireWindowThread("TrackPopupMenu");
  if (!IsMenu(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Loops do not nest: a handler that runs during an open menu cannot start a second one.
  if (openLoop) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return FALSE;
  }
  if (NobodyToAsk("popup menu")) return FALSE;
  MenuLoop loop(hWnd, nullptr, uFlags, false);
  UINT id = loop.Run(hMenu, POINT{x, y}, 0);
  // The caller gets the id itself here, so no command is posted.
  if (uFlags & TPM_RETURNCMD) return BOOL(id);
  Deliver(hWnd, id, false);
  return id != 0;
}

// ---- EndMenu ----
BOOL EndMenu() {
  RequireWindowThread("EndMenu");
  if (!openLoop) return FALSE;
  openLoop->Cancel();
  return TRUE;
}

// A child's keyboard request for the menu goes to its top-level window, as
// on Windows: a dialog hears Alt with a letter that no control of it names.
namespace {

HWND MenuKeyTarget(HWND hwnd) {
  // Climbs until it reaches a window without WS_CHILD, or stays at the last one if that has no
  // parent.
  while (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD) {
    HWND parent = GetParent(hwnd);
    if (!parent) break;
    hwnd = parent;
  }
  return hwnd;
}

}  // namespace

LRESULT DefaultMenuKey(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_SYSKEYDOWN:
      // F10 opens the menu of the top-level window, while Alt+F4 closes only a window that is not
      // a child itself.
      if (wParam == VK_F10) SendMessageA(MenuKeyTarget(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
      else if (wParam == VK_F4 && !(GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD))
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSKEYUP:
      if (wParam == VK_MENU && AltPressedAlone()) SendMessageA(MenuKeyTarget(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    case WM_SYSCHAR:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
      // A child first offers the letter to its dialog's controls; if none takes it, the letter
      // goes on to the menu.
      if ((GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD) && CarryOutDialogMnemonic(hwnd, static_cast<char>(wParam)))
        return 0;
      SendMessageA(MenuKeyTarget(hwnd), WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wParam));
      return 0;
  }
  return 0;
}

void RunMenuBarLoop(HWND hwnd, UINT command, LPARAM lParam) {
  // Menus belong to top-level windows: a child's request goes to its frame.
  while (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD) hwnd = GetParent(hwnd);
  if (!hwnd || openLoop) return;
  if (NobodyToAsk("menu")) return;
  HMENU bar = GetMenu(hwnd);
  // Without a menu bar a letter names nothing: only Alt alone or Alt+Space
  // reach the system menu, as a dialog's unmatched mnemonic must not.
  if (!bar && command == SC_KEYMENU && lParam != 0 && lParam != ' ') {
    MessageBeep(0);
    return;
  }
  // The system menu serves a window without a bar, and Alt+Space on a window that has one.
  const bool system = !bar || lParam == ' ';
  if (system && !(GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_SYSMENU)) return;
  if (command == SC_MOUSEMENU && bar) {
    MenuLoop loop(hwnd, bar, 0, false);
    // The loop starts on the bar item under the point.
    std::vector<RECT> rects = MenuBarItemRects(hwnd);
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // If the point is over no item, the start item stays unset and the loop begins with the first
    // bar item highlighted and no popup open.
    for (size_t i = 0; i < rects.size(); ++i)
      if (at.x >= rects[i].left && at.x < rects[i].right) loop.StartAtBarItem(int(i));
    Deliver(hwnd, loop.Run(nullptr, POINT{}, 0), false);
    return;
  }
  if (system) {
    MenuLoop loop(hwnd, nullptr, 0, true);
    // The start value of 1 is not a letter here; it makes Run highlight the first item. The result
    // goes out as WM_SYSCOMMAND.
    Deliver(hwnd, loop.Run(GetSystemMenu(hwnd, FALSE), SystemMenuPoint(hwnd), 1), true);
    return;
  }
  MenuLoop loop(hwnd, bar, 0, false);
  // Passes the letter on to StartOnBar, so Alt+F drops the popup of "&File" at once; 0 only
  // highlights the first item.
  Deliver(hwnd, loop.Run(nullptr, POINT{}, lParam), false);
}
