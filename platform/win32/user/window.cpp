// Window creation, destruction and family links. The creation and destruction
// message sequences follow Windows, because the system's frames and forms
// build and tear down their objects in those handlers and some destroy
// windows from inside event handlers.
#include "platform/win32/user/window.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

using Stage = Window::Stage;

// WM_DESTROY to the window, then to each child's tree, parents first.
void SendDestroyMessages(Window &window) {
  // Set before the call, so a WM_DESTROY handler that calls DestroyWindow on this window gets TRUE
  // at once and does not start over.
  window.stage = Stage::Destroying;
  CallProcedure(window.procedure, window.handle, WM_DESTROY, 0, 0);
  // Handlers may create, move or destroy windows, so the loop runs over a copy of the list and
  // looks each handle up again. A child that is no longer Alive is already being destroyed by
  // another call.
  for (HWND hwnd : std::vector<HWND>(window.children)) {
    std::shared_ptr<Window> child = FindWindowRecord(hwnd);
    if (child && child->stage == Stage::Alive) SendDestroyMessages(*child);
  }
}

// WM_NCDESTROY to the children's trees, then to the window, which then leaves
// its parent and the table.
void FreeWindowTree(HWND hwnd) {
  // This pointer keeps the record usable until the function ends, even after RemoveWindow has
  // dropped the handle.
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  // A window already being freed further up the call stack is left to that call, so WM_NCDESTROY
  // is sent once.
  if (!window || window->stage == Stage::Freeing) return;
  window->stage = Stage::Freeing;
  // Each child unlinks itself from the list as it goes, so the loop needs a copy.
  for (HWND child : std::vector<HWND>(window->children)) FreeWindowTree(child);
  CallProcedure(window->procedure, hwnd, WM_NCDESTROY, 0, 0);
  KillWindowTimers(hwnd);  // after the last message, which may still set one
  ForgetWindowPainting(hwnd);
  ForgetWindowMenus(*window);
  ForgetWindow(hwnd);
  UnlinkWindow(hwnd);
  window->properties.clear();
  // Balances the increment in CreateWindowExA.
  --window->windowClass->windows;
  RemoveWindow(hwnd);
}

// WM_PARENTNOTIFY to the parent of a child that was made or is going.
void NotifyParent(const Window &window, UINT event) {
  if (!window.parent || (window.exStyle & WS_EX_NOPARENTNOTIFY)) return;
  // The event is in the low word and the child's identifier, cut to 16 bits, in the high word.
  SendMessageA(window.parent, WM_PARENTNOTIFY, MAKEWPARAM(event, static_cast<WORD>(window.id)),
               reinterpret_cast<LPARAM>(window.handle));
}

void DestroyOwnedWindows(HWND owner) {
  for (HWND hwnd : LiveWindows()) {
    // Destroying one owned window also destroys those it owns, so a handle from the list may be
    // gone by its turn.
    std::shared_ptr<Window> window = FindWindowRecord(hwnd);
    if (window && window->owner == owner && window->stage == Stage::Alive) DestroyWindow(hwnd);
  }
}

WindowCreationHook &CreationHook() {
  static WindowCreationHook hook = nullptr;
  return hook;
}

}  // namespace

WindowCreationHook SetWindowCreationHook(WindowCreationHook hook) {
  RequireWindowThread("SetWindowCreationHook");
  WindowCreationHook previous = CreationHook();
  CreationHook() = hook;
  return previous;
}

// ---- CreateWindowExA ----
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  RequireWindowThread("CreateWindowExA");
  std::shared_ptr<WindowClass> cls = FindClassForWindow(lpClassName, hInstance);
  if (!cls) return nullptr;
  if ((dwStyle & WS_CHILD) && !hWndParent) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  if (hWndParent) {
    // A window on its way out takes no new children or owned windows: they
    // would outlive it.
    std::shared_ptr<Window> named = WindowOrError(hWndParent);
    if (!named) return nullptr;
    if (named->stage != Stage::Alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  auto window = std::make_shared<Window>();
  if (dwStyle & WS_CHILD) window->parent = hWndParent;
  else window->owner = TopLevelWindow(hWndParent);
  window->windowClass = cls;
  window->style = dwStyle;
  window->exStyle = dwExStyle;
  window->procedure = cls->procedure;
  window->instance = hInstance;
  window->id = reinterpret_cast<LONG_PTR>(hMenu);
  window->extraBytes.assign(static_cast<size_t>(cls->windowExtraBytes), 0);
  // The window starts hidden and is shown at the end, as the style asks.
  window->style &= ~WS_VISIBLE;
  // From here the handle can be looked up, so the links, style and procedure are filled in before
  // it.
  HWND hwnd = InsertWindow(window);
  if (!hwnd) return nullptr;
  // Counted only after the insertion succeeded, so each increment is matched by the decrement in
  // FreeWindowTree.
  ++cls->windows;
  PlaceNewWindow(hwnd, X, Y, nWidth, nHeight);

  // The hook sees the window already placed, but before its procedure has received WM_NCCREATE.
  if (CreationHook()) CreationHook()(hwnd);
  // The fields are filled by position, with height before width and Y before X. They carry the
  // caller's own values, so the style still includes WS_VISIBLE although the window is hidden.
  CREATESTRUCTA create{lpParam, hInstance,  hMenu,       hWndParent,  nHeight, nWidth,
                       Y,       X,          static_cast<LONG>(dwStyle), lpWindowName, lpClassName, dwExStyle};
  // A refusal here frees the window directly: it receives WM_NCDESTROY but no WM_DESTROY, unlike a
  // WM_CREATE that answers -1.
  if (!CallProcedure(window->procedure, hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    FreeWindowTree(hwnd);
    return nullptr;
  }
  // Any message may have destroyed the window, so its life is checked after each step. The shared
  // pointer keeps the record readable in between, but the handle must not be used or returned once
  // it is dead.
  if (!IsLiveWindow(hwnd)) return nullptr;
  // The procedure shrinks this rectangle in place; if it leaves it alone, the client area covers
  // the whole window.
  RECT client = window->rect;
  CallProcedure(window->procedure, hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  window->client = client;
  if (!IsLiveWindow(hwnd)) return nullptr;
  // The window has been through WM_NCCREATE by now, so it gets the full teardown with its
  // WM_DESTROY.
  if (CallProcedure(window->procedure, hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsLiveWindow(hwnd)) return nullptr;
  SendSizeAndMove(hwnd);
  if (!IsLiveWindow(hwnd)) return nullptr;
  NotifyParent(*window, WM_CREATE);
  if (!IsLiveWindow(hwnd)) return nullptr;
  if (dwStyle & WS_VISIBLE) {
    // Maximized wins when both bits are given.
    int show = (dwStyle & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (dwStyle & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
    // The bits are cleared so that ShowWindow starts from a normal window and makes the change of
    // state itself.
    window->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
    ShowWindow(hwnd, show);
  }
  return IsLiveWindow(hwnd) ? hwnd : nullptr;
}

// ---- CreateWindowA ----
HWND CreateWindowA(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                   HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  return CreateWindowExA(0, lpClassName, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, hMenu, hInstance,
                         lpParam);
}

// ---- DestroyWindow ----
BOOL DestroyWindow(HWND hWnd) {
  RequireWindowThread("DestroyWindow");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return FALSE;
  // Destruction is already running further up the stack, and that call will finish it.
  if (window->stage != Stage::Alive) return TRUE;
  NotifyParent(*window, WM_DESTROY);
  // The parent's WM_PARENTNOTIFY handler may have destroyed the window, or begun to; going on
  // would send the sequence twice.
  if (!IsLiveWindow(hWnd) || window->stage != Stage::Alive) return TRUE;
  if (window->style & WS_VISIBLE) {
    // Only a child hears WM_SHOWWINDOW as it goes.
    if (window->parent)
      ShowWindow(hWnd, SW_HIDE);
    else
      SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    if (!IsLiveWindow(hWnd) || window->stage != Stage::Alive) return TRUE;
  }
  // Set before the focus moves and the owned windows go, since both can run handlers: from now on
  // a nested DestroyWindow returns at once and CreateWindowExA refuses new children here.
  window->stage = Stage::Destroying;
  MoveFocusFromHidden(hWnd);
  DestroyOwnedWindows(hWnd);
  // Two passes over the tree: for a parent P with child C, WM_DESTROY goes to P then C, and
  // WM_NCDESTROY to C then P. During the first pass the children can still be reached by handle.
  SendDestroyMessages(*window);
  FreeWindowTree(hWnd);
  return TRUE;
}

// ---- IsWindow ----
BOOL IsWindow(HWND hWnd) { return IsLiveWindow(hWnd); }

// ---- GetParent ----
HWND GetParent(HWND hWnd) {
  RequireWindowThread("GetParent");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return nullptr;
  // A child answers with its parent, a popup with its owner, and a plain overlapped window with
  // null even when it has an owner.
  if (window->style & WS_CHILD) return window->parent;
  return (window->style & WS_POPUP) ? window->owner : nullptr;
}

// ---- EnableWindow ----
BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  RequireWindowThread("EnableWindow");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return FALSE;
  const BOOL wasDisabled = (window->style & WS_DISABLED) != 0;
  // Both sides are 0 or 1, and equal means nothing changes: enabling an enabled window compares 0
  // with 0 and returns without a message.
  if (wasDisabled == !bEnable) return wasDisabled;
  if (bEnable) {
    window->style &= ~WS_DISABLED;
  } else {
    // Sent while the window is still enabled, so it can drop a capture or menu first. The handler
    // may destroy the window, hence the check after it.
    SendMessageA(hWnd, WM_CANCELMODE, 0, 0);
    if (!IsLiveWindow(hWnd)) return FALSE;
    // The bit is set before the focus moves and before WM_ENABLE, so handlers already see the new
    // state.
    window->style |= WS_DISABLED;
    MoveFocusFromDisabled(hWnd);
  }
  SendMessageA(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  // The answer is the earlier state, not success: FALSE also means the window was enabled before.
  return wasDisabled;
}

// ---- IsWindowEnabled ----
BOOL IsWindowEnabled(HWND hWnd) {
  RequireWindowThread("IsWindowEnabled");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  // An unknown handle answers FALSE, the same as a disabled window.
  return window && !(window->style & WS_DISABLED);
}

// ---- GetWindowThreadProcessId ----
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  if (!IsLiveWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (lpdwProcessId) *lpdwProcessId = static_cast<DWORD>(getpid());
  // One thread owns the windows, so the answer is the same for every live handle.
  return WindowThreadId();
}
