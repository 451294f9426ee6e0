// The MDI client window, its list of children and the window menu, and the
// frame's and children's default procedures. A client keeps its children in
// the order they were made: that order numbers them in the window menu.
#include "platform/win32/user/mdi_client.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/kernel/module.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/non_client.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// The window menu lists at most this many children.
constexpr size_t kListed = 9;

// What one MDI client remembers. The index in children is the link to the menu: child i has the
// command id firstId + i and the number i + 1. Whatever changes the children, the active one or a
// title must call List afterwards, or the menu goes stale.
struct Client {
  HMENU windowMenu = nullptr;
  UINT firstId = 0;
  std::vector<HWND> children;
  // Null while no child is active.
  HWND active = nullptr;
  int listedItems = 0;  // items this client appended to the window menu
};

std::map<HWND, Client> &Clients() {
  static std::map<HWND, Client> clients;
  return clients;
}

// Null when the window is not a client. The pointer dies with the client's WM_NCDESTROY, which any
// sent message or window call may bring about, so callers look it up again after such calls.
Client *ClientOf(HWND client) {
  auto found = Clients().find(client);
  return found == Clients().end() ? nullptr : &found->second;
}

// Deletes from the end of the menu, so it relies on this client's items being the last ones there.
// If the menu itself is gone, only the count is reset.
void Unlist(Client &c) {
  if (!c.windowMenu || !IsMenu(c.windowMenu)) {
    c.listedItems = 0;
    return;
  }
  for (; c.listedItems > 0; --c.listedItems)
    DeleteMenu(c.windowMenu, UINT(GetMenuItemCount(c.windowMenu) - 1), MF_BYPOSITION);
}

// Rebuilds the whole list each time. Three children make listedItems 4, the separator included;
// with twelve, the first nine are shown.
void List(Client &c) {
  Unlist(c);
  if (!c.windowMenu || !IsMenu(c.windowMenu) || c.children.empty()) return;
  AppendMenuA(c.windowMenu, MF_SEPARATOR, 0, nullptr);
  c.listedItems = 1;
  for (size_t i = 0; i < c.children.size() && i < kListed; ++i) {
    // Longer titles are cut to 127 characters.
    char title[128];
    GetWindowTextA(c.children[i], title, sizeof title);
    // The ampersand makes the number the item's mnemonic, as in "&1 Title".
    std::string text = "&" + std::to_string(i + 1) + " " + title;
    AppendMenuA(c.windowMenu, c.children[i] == c.active ? MF_CHECKED : MF_UNCHECKED,
                c.firstId + UINT(i), text.c_str());
    ++c.listedItems;
  }
}

// Makes `child` the active one, or none when it is null. The old child is told first, then the new
// one is raised, told and perhaps focused, and last the menu's check mark moves.
void Activate(HWND client, HWND child) {
  Client *c = ClientOf(client);
  if (!c || c->active == child) return;
  HWND old = c->active;
  // Stored before any message goes out: SetFocus below can lead back here through
  // DefMDIChildProcA, and the test above then ends the recursion.
  c->active = child;
  if (old && IsWindow(old)) {
    SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  }
  if (child) {
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(child, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    HWND frame = GetParent(client);
    // The handlers just called may have destroyed the child. Focus moves only while the frame is
    // the active window, so a background frame does not take it.
    if (IsWindow(child) && frame && GetActiveWindow() == frame) SetFocus(child);
  }
  if ((c = ClientOf(client))) List(*c);
}

// The child after (or before) `from` in the client's order, other than it.
HWND Neighbour(const Client &c, HWND from, bool previous) {
  auto at = std::find(c.children.begin(), c.children.end(), from);
  if (at == c.children.end() || c.children.size() < 2) return nullptr;
  const size_t n = c.children.size(), i = size_t(at - c.children.begin());
  // Both directions wrap round. Adding n before subtracting 1 keeps the unsigned index from going
  // below zero: with n = 3 and i = 0, the previous one is 2.
  return c.children[previous ? (i + n - 1) % n : (i + 1) % n];
}

// A child leaves the list (WM_MDIDESTROY, or destroyed directly); the next
// one takes over when it was active.
void Forget(HWND client, HWND child) {
  Client *c = ClientOf(client);
  // A child already forgotten is ignored, so WM_MDIDESTROY followed by the destruction's own
  // WM_PARENTNOTIFY does the work once.
  if (!c || std::find(c->children.begin(), c->children.end(), child) == c->children.end()) return;
  // Must come before the erase, since Neighbour needs the child's place in the list. For an only
  // child it gives null, and no child is active then.
  if (c->active == child) Activate(client, Neighbour(*c, child, false));
  if ((c = ClientOf(client))) {
    std::erase(c->children, child);
    List(*c);
  }
}

HWND Create(HWND client, const MDICREATESTRUCTA &cs) {
  Client *c = ClientOf(client);
  if (!c) return nullptr;
  DWORD style = cs.style | WS_CHILD | WS_CLIPSIBLINGS;
  // Without MDIS_ALLCHILDSTYLES every child gets a caption, system menu, sizing frame and both
  // boxes, whatever the caller asked for.
  if (!(GetWindowLongPtrA(client, GWL_STYLE) & MDIS_ALLCHILDSTYLES))
    style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  RECT area;
  GetClientRect(client, &area);
  const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  const int n = int(c->children.size());
  int x = cs.x, y = cs.y, cx = cs.cx, cy = cs.cy;
  // Default positions step down and right by one caption and frame height: the fourth child (n =
  // 3) sits three steps in, and the ninth starts at the corner again. A default x overrides y too.
  if (x == CW_USEDEFAULT) x = y = (n % 8) * step;
  if (cx == CW_USEDEFAULT) {
    // Three quarters of the client area: 600 wide in an area of 800. A default width sets the
    // height as well.
    cx = area.right * 3 / 4;
    cy = area.bottom * 3 / 4;
  }
  const bool visible = (style & WS_VISIBLE) != 0;
  // The child's creation handlers get this copy, which holds the caller's raw values,
  // CW_USEDEFAULT included, and lives only until Create returns.
  MDICREATESTRUCTA params = cs;
  // Made hidden even when WS_VISIBLE is asked for, so that the child is in the client's list
  // before it is shown and activated.
  HWND child = CreateWindowExA(WS_EX_MDICHILD, cs.szClass, cs.szTitle, style & ~WS_VISIBLE, x, y, cx, cy, client,
                               reinterpret_cast<HMENU>(uintptr_t(c->firstId + UINT(n))),
                               static_cast<HINSTANCE>(cs.hOwner), &params);
  // Creation runs the child's handlers, which could have destroyed the client, so its entry is
  // looked up afresh.
  if (!child || !(c = ClientOf(client))) return child;
  c->children.push_back(child);
  // A child made hidden waits to be shown and activated by its maker.
  if (visible) {
    ShowWindow(child, SW_SHOWNOACTIVATE);
    Activate(client, child);
  } else {
    List(*c);
  }
  return child;
}

LRESULT SetMenus(HWND client, HMENU frameMenu, HMENU windowMenu) {
  Client *c = ClientOf(client);
  HWND frame = GetParent(client);
  // Read before SetMenu replaces it, because it is the message's answer.
  HMENU old = frame ? GetMenu(frame) : nullptr;
  if (!c) return 0;
  if (windowMenu && windowMenu != c->windowMenu) {
    // The old menu has to lose its items while windowMenu still points to it; afterwards List
    // would clean only the new one.
    Unlist(*c);
    c->windowMenu = windowMenu;
  }
  if (frameMenu && frame) SetMenu(frame, frameMenu);
  if ((c = ClientOf(client))) List(*c);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT CALLBACK ClientProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto *create = reinterpret_cast<const CREATESTRUCTA *>(lParam);
      Client c;
      // Without creation parameters the client has no window menu and firstId stays 0.
      if (auto *ccs = static_cast<const CLIENTCREATESTRUCT *>(create ? create->lpCreateParams : nullptr)) {
        c.windowMenu = static_cast<HMENU>(ccs->hWindowMenu);
        c.firstId = ccs->idFirstChild;
      }
      Clients()[hwnd] = c;
      return 0;
    }
    case WM_NCDESTROY:
      // Windows destroys the children between WM_DESTROY and WM_NCDESTROY, so the entry has to
      // last until here for their notices to find it.
      Clients().erase(hwnd);
      break;
    case WM_PARENTNOTIFY:
      if (LOWORD(wParam) == WM_DESTROY) Forget(hwnd, reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_SETFOCUS:
      if (Client *c = ClientOf(hwnd); c && c->active) SetFocus(c->active);
      return 0;
    case WM_MDICREATE:
      return reinterpret_cast<LRESULT>(lParam ? Create(hwnd, *reinterpret_cast<const MDICREATESTRUCTA *>(lParam)) : nullptr);
    case WM_MDIDESTROY: {
      HWND child = reinterpret_cast<HWND>(wParam);
      if (!IsWindow(child) || GetParent(child) != hwnd) return 0;
      // Forgotten first, while the window still exists, so that it gets its deactivation messages
      // before it is destroyed.
      Forget(hwnd, child);
      DestroyWindow(child);
      return 0;
    }
    case WM_MDIACTIVATE: {
      HWND child = reinterpret_cast<HWND>(wParam);
      if (IsWindow(child) && GetParent(child) == hwnd) Activate(hwnd, child);
      return 0;
    }
    case WM_MDIGETACTIVE: {
      Client *c = ClientOf(hwnd);
      HWND active = c ? c->active : nullptr;
      if (auto *maximised = reinterpret_cast<BOOL *>(lParam)) *maximised = active && IsZoomed(active);
      return reinterpret_cast<LRESULT>(active);
    }
    case WM_MDINEXT: {
      Client *c = ClientOf(hwnd);
      if (!c) return 0;
      // A null wParam starts from the active child; a nonzero lParam goes backwards. With fewer
      // than two children nothing happens.
      HWND from = wParam ? reinterpret_cast<HWND>(wParam) : c->active;
      if (HWND next = Neighbour(*c, from, lParam != 0)) Activate(hwnd, next);
      return 0;
    }
    case WM_MDIMAXIMIZE:
      ShowWindow(reinterpret_cast<HWND>(wParam), SW_MAXIMIZE);
      return 0;
    case WM_MDIRESTORE:
      ShowWindow(reinterpret_cast<HWND>(wParam), SW_RESTORE);
      return 0;
    case WM_MDISETMENU:
      return SetMenus(hwnd, reinterpret_cast<HMENU>(wParam), reinterpret_cast<HMENU>(lParam));
    case WM_MDIREFRESHMENU: {
      if (Client *c = ClientOf(hwnd)) List(*c);
      HWND frame = GetParent(hwnd);
      return reinterpret_cast<LRESULT>(frame ? GetMenu(frame) : nullptr);
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND ClientOfChild(HWND child) {
  HWND client = GetParent(child);
  return ClientOf(client) ? client : nullptr;
}

}  // namespace

void RegisterMdiClientClass() {
  WNDCLASSA cls{};
  cls.style = CS_GLOBALCLASS;
  cls.lpfnWndProc = ClientProcedure;
  cls.hInstance = GetModuleHandleA(nullptr);
  // A class background given as a system colour is the colour's index plus one, since zero means
  // no brush.
  cls.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_APPWORKSPACE + 1));
  cls.lpszClassName = MDICLIENT_CLASS;
  RegisterClassA(&cls);
}

// ---- DefFrameProcA ----
LRESULT DefFrameProcA(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Client *c = hWndMDIClient ? ClientOf(hWndMDIClient) : nullptr;
  switch (uMsg) {
    case WM_COMMAND: {
      // A nonzero lParam means the command came from a control, not from a menu.
      if (!c || lParam) break;
      const UINT id = LOWORD(wParam);
      // Covers all children, not just the nine listed. With firstId 100 and three children, id 101
      // picks the second.
      if (id >= c->firstId && id < c->firstId + c->children.size()) {
        HWND child = c->children[id - c->firstId];
        if (IsIconic(child)) ShowWindow(child, SW_RESTORE);
        Activate(hWndMDIClient, child);
        return 0;
      }
      // System command ids start at 0xF000; arriving as menu commands on the frame, they are meant
      // for the active child.
      if (id >= 0xF000 && c->active) return SendMessageA(c->active, WM_SYSCOMMAND, id, 0);
      break;
    }
    case WM_SIZE:
      if (hWndMDIClient) {
        RECT area;
        GetClientRect(hWnd, &area);
        MoveWindow(hWndMDIClient, 0, 0, area.right, area.bottom, TRUE);
      }
      break;
    case WM_SETFOCUS:
      if (hWndMDIClient && IsWindowVisible(hWndMDIClient)) SetFocus(hWndMDIClient);
      return 0;
    case WM_NCACTIVATE:
      if (c && c->active) SendMessageA(c->active, WM_NCACTIVATE, wParam, 0);
      break;
  }
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// ---- DefMDIChildProcA ----
LRESULT DefMDIChildProcA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  HWND client = ClientOfChild(hWnd);
  Client *c = client ? ClientOf(client) : nullptr;
  switch (uMsg) {
    case WM_SETFOCUS:
    case WM_CHILDACTIVATE:
      if (c && c->active != hWnd) Activate(client, hWnd);
      if (uMsg == WM_CHILDACTIVATE) return 0;
      break;
    case WM_MOUSEACTIVATE: {
      // The default answer comes first, because a click that must not activate the window must not
      // activate the child either.
      LRESULT answer = DefWindowProcA(hWnd, uMsg, wParam, lParam);
      if (c && c->active != hWnd && (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT)) Activate(client, hWnd);
      return answer;
    }
    case WM_CLOSE:
      if (client) {
        // Goes through the client so that the next child takes over before this one is destroyed.
        SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hWnd), 0);
        return 0;
      }
      break;
    case WM_GETMINMAXINFO:
      // Maximised, the child's client area fills the MDI client: its caption
      // and frame lie outside (the frame's menu bar carries its buttons).
      if (auto *info = reinterpret_cast<MINMAXINFO *>(lParam); info && client) {
        const NonClientLayout layout = LayOutNonClient(hWnd);
        RECT area;
        GetClientRect(client, &area);
        // The caption and frame around the client area. A 200 by 150 window with its client at
        // 4,23 to 196,146 has 8 and 27 extra; in an area of 800 by 600 it is placed at -4,-23 and
        // sized 808 by 627, so its client covers the area exactly.
        const LONG extraX = (layout.window.right - layout.window.left) - (layout.client.right - layout.client.left);
        const LONG extraY = (layout.window.bottom - layout.window.top) - (layout.client.bottom - layout.client.top);
        info->ptMaxPosition = POINT{-layout.client.left, -layout.client.top};
        info->ptMaxSize = POINT{area.right + extraX, area.bottom + extraY};
        return 0;
      }
      break;
    case WM_SETTEXT: {
      LRESULT answer = DefWindowProcA(hWnd, uMsg, wParam, lParam);
      // After the default procedure has stored the title, so the rebuilt menu reads the new one.
      if ((c = client ? ClientOf(client) : nullptr)) List(*c);
      return answer;
    }
    case WM_SYSCOMMAND:
      if (!client) break;
      // Windows uses the low four bits of the command itself, so they are masked off before
      // comparing.
      switch (wParam & 0xFFF0) {
        case SC_NEXTWINDOW: SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), FALSE); return 0;
        case SC_PREVWINDOW: SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), TRUE); return 0;
        case SC_MAXIMIZE: SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hWnd), 0); return 0;
        case SC_RESTORE: SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hWnd), 0); return 0;
      }
      break;
  }
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// ---- TranslateMDISysAccel ----
BOOL TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg) {
  Client *c = ClientOf(hWndClient);
  if (!c || !c->active || !lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)) return FALSE;
  // A negative state means down: Ctrl must be held and Alt must not.
  if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0 || !IsWindowEnabled(c->active)) return FALSE;
  WPARAM command = 0;
  // Ctrl+F4 closes the active child; Ctrl+F6 and Ctrl+Tab go to the next one, or to the previous
  // one with Shift.
  if (lpMsg->wParam == VK_F4) command = SC_CLOSE;
  else if (lpMsg->wParam == VK_F6 || lpMsg->wParam == VK_TAB)
    command = GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW;
  if (!command) return FALSE;
  SendMessageA(c->active, WM_SYSCOMMAND, command, 0);
  // TRUE tells the message loop that the key is used up and must not be translated or dispatched.
  return TRUE;
}
