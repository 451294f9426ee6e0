// Turning key messages into the commands of an accelerator table, with the
// menu's say on whether the command is available.
#include <vector>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/accelerator.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Finds the first table entry that matches a key message and sends its command to the window. The
// entry's modifiers are compared with the key state, then the menu bar and the system menu are
// searched for the command. The menu that holds it decides whether the command may go out and
// whether it travels as WM_COMMAND or WM_SYSCOMMAND.
bool Down(int vk) { return GetKeyState(vk) < 0; }

bool Matches(const ACCEL &entry, const MSG &msg) {
  const bool alt = Down(VK_MENU);
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
    // Modifiers are compared both ways, so an entry for Ctrl+S does not match while Shift is also
    // down.
    return (entry.fVirt & FVIRTKEY) && entry.key == msg.wParam && ((entry.fVirt & FSHIFT) != 0) == Down(VK_SHIFT) &&
           ((entry.fVirt & FCONTROL) != 0) == Down(VK_CONTROL) && ((entry.fVirt & FALT) != 0) == alt;
  }
  if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR)
    return !(entry.fVirt & FVIRTKEY) && entry.key == msg.wParam && ((entry.fVirt & FALT) != 0) == alt;
  return false;
}

}  // namespace

// ---- TranslateAcceleratorA ----
int TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
  RequireWindowThread("TranslateAcceleratorA");
  if (!lpMsg || !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const int count = CopyAcceleratorTableA(hAccTable, nullptr, 0);
  if (count <= 0) return FALSE;
  // Works on a copy, so the entry in use stays valid even if a handler run by SendMessageA
  // destroys the table.
  std::vector<ACCEL> entries(static_cast<size_t>(count));
  CopyAcceleratorTableA(hAccTable, entries.data(), count);
  for (const ACCEL &entry : entries) {
    if (!Matches(entry, *lpMsg)) continue;
    HMENU bar = GetMenu(hWnd);
    HMENU system = (GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_SYSMENU) ? GetSystemMenu(hWnd, FALSE) : nullptr;
    HMENU holder = nullptr;
    // GetMenuState answers 0xFFFFFFFF for a command the menu lacks. The bar is asked first and
    // wins when both menus have it.
    if (bar && GetMenuState(bar, entry.cmd, MF_BYCOMMAND) != 0xFFFFFFFF) holder = bar;
    else if (system && GetMenuState(system, entry.cmd, MF_BYCOMMAND) != 0xFFFFFFFF) holder = system;
    if (holder) {
      if (!IsIconic(hWnd) && !GetCapture()) SendMessageA(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(holder), 0);
      // Checked only after WM_INITMENU, whose handler may grey the item or destroy the window. An
      // item removed there reads as 0xFFFFFFFF, which has the grey bits set, so nothing is sent
      // either.
      if (!IsWindow(hWnd) || (GetMenuState(holder, entry.cmd, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED))) return TRUE;
    }
    if (holder && holder == system) SendMessageA(hWnd, WM_SYSCOMMAND, entry.cmd, 0);
    else SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
    return TRUE;
  }
  return FALSE;
}
