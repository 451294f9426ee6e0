// The active window, the focus window and the capture window, and the
// message sequences that move them.
#include "platform/win32/user/focus.h"

#include <memory>
#include <vector>

#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/display_backend.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

struct FocusState {
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
};

FocusState &State() {
  static FocusState state;
  return state;
}

LPARAM AsLParam(HWND hwnd) { return reinterpret_cast<LPARAM>(hwnd); }
WPARAM AsWParam(HWND hwnd) { return reinterpret_cast<WPARAM>(hwnd); }

// Whether the window and its ancestors are all visible, enabled and not
// minimised: what taking the focus needs.
bool CanTakeFocus(HWND hwnd) {
  for (std::shared_ptr<Window> w = FindWindowRecord(hwnd); w; w = FindWindowRecord(w->parent))
    if (!(w->style & WS_VISIBLE) || (w->style & (WS_DISABLED | WS_MINIMIZE))) return false;
  return true;
}

void SendActivateApp(bool active) {
  for (HWND hwnd : std::vector<HWND>(TopLevelWindows()))
    if (IsWindow(hwnd)) SendMessageA(hwnd, WM_ACTIVATEAPP, active ? TRUE : FALSE, GetCurrentThreadId());
}

// Moves the focus, sending WM_KILLFOCUS and WM_SETFOCUS.
HWND ChangeFocus(HWND hwnd) {
  FocusState &state = State();
  HWND previous = state.focus;
  if (previous == hwnd) return previous;
  state.focus = hwnd;
  if (previous && IsWindow(previous)) SendMessageA(previous, WM_KILLFOCUS, AsWParam(hwnd), 0);
  // A handler of WM_KILLFOCUS may have moved the focus elsewhere already.
  if (state.focus != hwnd || !hwnd) return previous;
  if (IsWindow(hwnd)) SendMessageA(hwnd, WM_SETFOCUS, AsWParam(previous), 0);
  return previous;
}

// Makes `hwnd` (a top-level window or NULL) the active window. With
// `takeFocus`, the new active window then takes the focus unless its
// handlers gave it to one of its descendants already.
HWND Activate(HWND hwnd, WORD how, bool takeFocus) {
  FocusState &state = State();
  HWND previous = state.active;
  if (previous == hwnd) return previous;
  state.active = hwnd;
  if (previous && IsWindow(previous)) {
    SendMessageA(previous, WM_NCACTIVATE, FALSE, AsLParam(hwnd));
    SendMessageA(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(previous) ? 1 : 0), AsLParam(hwnd));
  }
  if (state.active != hwnd) return previous;  // a handler activated another window
  if (!previous || !hwnd) SendActivateApp(hwnd != nullptr);
  if (!hwnd) {
    ChangeFocus(nullptr);
    return previous;
  }
  if (!IsWindow(hwnd)) return previous;
  SendMessageA(hwnd, WM_NCACTIVATE, TRUE, AsLParam(previous));
  SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), AsLParam(previous));
  if (takeFocus && state.active == hwnd && IsWindow(hwnd)) {
    HWND focus = state.focus;
    if (focus != hwnd && !IsDescendant(hwnd, focus)) ChangeFocus(IsIconic(hwnd) ? nullptr : hwnd);
  }
  return previous;
}

// The window to activate when `going` stops being active: its owner when
// that can be, else the highest visible, enabled top-level window.
HWND NextToActivate(HWND going) {
  std::shared_ptr<Window> window = FindWindowRecord(going);
  auto usable = [&](HWND h) {
    std::shared_ptr<Window> w = FindWindowRecord(h);
    return w && h != going && w->stage == Window::Stage::Alive && (w->style & WS_VISIBLE) &&
           !(w->style & WS_DISABLED) && !IsDescendant(going, h);
  };
  if (window && window->owner && usable(window->owner)) return window->owner;
  for (HWND h : TopLevelWindows())
    if (usable(h)) return h;
  return nullptr;
}

}  // namespace

// ---- SetActiveWindow ----
HWND SetActiveWindow(HWND hWnd) {
  RequireWindowThread("SetActiveWindow");
  if (hWnd && !WindowOrError(hWnd)) return nullptr;
  return Activate(TopLevelWindow(hWnd), WA_ACTIVE, true);
}

// ---- GetActiveWindow ----
HWND GetActiveWindow() {
  RequireWindowThread("GetActiveWindow");
  return State().active;
}

// ---- SetForegroundWindow ----
BOOL SetForegroundWindow(HWND hWnd) {
  RequireWindowThread("SetForegroundWindow");
  if (!WindowOrError(hWnd)) return FALSE;
  SetActiveWindow(hWnd);
  return TRUE;
}

// ---- GetForegroundWindow ----
HWND GetForegroundWindow() { return GetActiveWindow(); }

// ---- SetFocus ----
HWND SetFocus(HWND hWnd) {
  RequireWindowThread("SetFocus");
  if (!hWnd) return ChangeFocus(nullptr);
  if (!WindowOrError(hWnd)) return nullptr;
  if (!CanTakeFocus(hWnd)) return nullptr;
  HWND top = TopLevelWindow(hWnd);
  if (State().active != top) {
    Activate(top, WA_ACTIVE, false);
    if (!IsWindow(hWnd) || State().active != top) return nullptr;
  }
  return ChangeFocus(hWnd);
}

// ---- GetFocus ----
HWND GetFocus() {
  RequireWindowThread("GetFocus");
  return State().focus;
}

// ---- SetCapture ----
HWND SetCapture(HWND hWnd) {
  RequireWindowThread("SetCapture");
  if (hWnd && !WindowOrError(hWnd)) return nullptr;
  HWND previous = State().capture;
  State().capture = hWnd;
  DisplayBackEnd *display = AttachedDisplayBackEnd();
  if (display && previous != hWnd) display->GrabPointer(hWnd);
  if (previous && previous != hWnd && IsWindow(previous))
    SendMessageA(previous, WM_CAPTURECHANGED, 0, AsLParam(hWnd));
  return previous;
}

// ---- ReleaseCapture ----
BOOL ReleaseCapture() {
  RequireWindowThread("ReleaseCapture");
  SetCapture(nullptr);
  return TRUE;
}

// ---- GetCapture ----
HWND GetCapture() {
  RequireWindowThread("GetCapture");
  return State().capture;
}

void ActivateByClick(HWND topLevel) { Activate(topLevel, WA_CLICKACTIVE, true); }

void MoveFocusFromHidden(HWND hwnd) {
  FocusState &state = State();
  // Activating another window first usually takes the focus along with it.
  if (state.active == hwnd) Activate(NextToActivate(hwnd), WA_ACTIVE, true);
  if (state.focus == hwnd || IsDescendant(hwnd, state.focus)) {
    std::shared_ptr<Window> window = FindWindowRecord(hwnd);
    HWND parent = window ? window->parent : nullptr;
    ChangeFocus(parent && CanTakeFocus(parent) ? parent : nullptr);
  }
}

void MoveFocusFromDisabled(HWND hwnd) {
  FocusState &state = State();
  if (state.focus == hwnd) ChangeFocus(nullptr);
  if (state.capture == hwnd || IsDescendant(hwnd, state.capture)) ReleaseCapture();
}

void ForgetWindow(HWND hwnd) {
  FocusState &state = State();
  if (state.focus == hwnd) state.focus = nullptr;
  if (state.active == hwnd) state.active = nullptr;
  if (state.capture == hwnd) {
    state.capture = nullptr;
    if (DisplayBackEnd *display = AttachedDisplayBackEnd()) display->GrabPointer(nullptr);
  }
}
