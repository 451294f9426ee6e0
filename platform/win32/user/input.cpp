// The raw input queue and its conversion into mouse and key messages.
#include "platform/win32/user/input.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>

#include "platform/win32/kernel/clock.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/hit_test.h"
#include "platform/win32/user/keyboard_layout.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/mdi_client.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/mouse_hook.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

// An event stays raw until TakeInput first looks at it. Its window then depends on the capture,
// focus and window layout of that moment, not of its arrival.
struct RawEvent {
  enum class Kind { Move, Button, Key } kind;
  POINT point;    // mouse: where, on the screen
  UINT message;   // Button: WM_xBUTTONDOWN/UP; Key: WM_KEYDOWN/UP or WM_SYSKEYDOWN/UP
  BYTE key;       // Button: the VK_ of the button; Key: the virtual key
  LPARAM keyData; // Key: the lParam of the key message
  DWORD time;
  WPARAM mouseKeys = 0;  // mouse: the buttons and Shift and Ctrl at the time
  // Set once the event has been given its window (hit testing asks the
  // windows, so it is done once per event).
  bool converted = false;
  MSG msg{};
  int hitTest = HTNOWHERE;
};

// The empty record matches no press, since its message 0 is not a button message.
struct LastClick {
  HWND hwnd = nullptr;
  UINT message = 0;
  POINT point{};
  DWORD time = 0;
};

struct InputState {
  std::deque<RawEvent> events;
  LastClick lastClick;
};

InputState &Input() {
  static InputState state;
  return state;
}

// Kinds of input that arrived since GetQueueStatus last asked, kept apart from the queue because
// an event can be old and still waiting.
std::atomic<UINT> newArrivals{0};

// The count is cut to 32 bits and wraps, so times may be subtracted but not compared for order.
DWORD Now() { return static_cast<DWORD>(CurrentClock().Milliseconds()); }

// GetAsyncKeyState sets the top bit of a signed short for a key that is down, which makes it
// negative.
bool InputDown(int vk) { return GetAsyncKeyState(vk) < 0; }

// Read when an event is injected and stored with it, so keys pressed before the event is taken do
// not change its flags.
WPARAM MouseKeys() {
  WPARAM keys = 0;
  if (InputDown(VK_LBUTTON)) keys |= MK_LBUTTON;
  if (InputDown(VK_RBUTTON)) keys |= MK_RBUTTON;
  if (InputDown(VK_MBUTTON)) keys |= MK_MBUTTON;
  if (InputDown(VK_SHIFT)) keys |= MK_SHIFT;
  if (InputDown(VK_CONTROL)) keys |= MK_CONTROL;
  return keys;
}

bool IsButtonDown(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

bool IsExtendedKey(BYTE vk) {
  switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_DIVIDE: case VK_NUMLOCK:
    case VK_RCONTROL: case VK_RMENU:
      return true;
  }
  return false;
}

// Whether a second press makes a double click with the one before.
bool MakesDoubleClick(const LastClick &last, HWND hwnd, UINT message, POINT point, DWORD time) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  if (!window || !(window->windowClass->style & CS_DBLCLKS)) return false;
  // The unsigned subtraction holds across the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32
  // milliseconds. The distance is half the metric each way, so a width of 4 allows 2 pixels to
  // either side.
  return last.hwnd == hwnd && last.message == message && time - last.time <= GetDoubleClickTime() &&
         std::abs(point.x - last.point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
         std::abs(point.y - last.point.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

// Gives a mouse event its window and message.
void ConvertMouse(RawEvent &event) {
  UINT message = event.kind == RawEvent::Kind::Move ? WM_MOUSEMOVE : event.message;
  // A captured mouse skips hit testing and keeps HTCLIENT, so the capture window gets client
  // messages even for points outside it.
  HWND capture = GetCapture();
  int hit = HTCLIENT;
  HWND hwnd = capture ? capture : HitTestPoint(event.point, &hit);
  event.hitTest = hit;
  // The press and double-click messages of each button are the same distance apart, so one offset
  // serves all three: 0x204 becomes 0x206 for the right button.
  if (IsButtonDown(message) && MakesDoubleClick(Input().lastClick, hwnd, message, event.point, event.time))
    message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
  if (hwnd && (capture || hit == HTCLIENT)) {
    POINT origin = ClientOrigin(hwnd);
    event.msg = MSG{hwnd, message, event.mouseKeys,
                    MAKELPARAM(event.point.x - origin.x, event.point.y - origin.y), event.time, event.point};
  } else {
    // Non-client messages run parallel to the client ones: 0x201 becomes 0xA1. They carry the hit
    // code in wParam and keep screen coordinates. A point over no window also comes here, with a
    // null window that DeliverMouse discards.
    event.msg = MSG{hwnd, message - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit),
                    MAKELPARAM(event.point.x, event.point.y), event.time, event.point};
  }
}

void ConvertKey(RawEvent &event) {
  HWND focus = GetFocus();
  UINT message = event.message;
  HWND hwnd = focus;
  // Without a focus window, keys go to the active window as system keys, WM_KEYDOWN 0x100 becoming
  // 0x104. Messages that are system keys already stay as they are.
  if (!focus) {
    hwnd = GetActiveWindow();
    if (message == WM_KEYDOWN || message == WM_KEYUP) message += WM_SYSKEYDOWN - WM_KEYDOWN;
  }
  event.msg = MSG{hwnd, message, event.key, event.keyData, event.time, POINT{}};
}

// An event that is peeked at and then taken keeps the same window and message, and its windows are
// not hit tested twice.
RawEvent &Converted(RawEvent &event) {
  if (!event.converted) {
    if (event.kind == RawEvent::Kind::Key) ConvertKey(event);
    else ConvertMouse(event);
    event.converted = true;
  }
  return event;
}

// The MDI child that holds the window (or is it) when it is not its
// client's active child, else null.
HWND InactiveMdiChildAround(HWND hwnd) {
  // The walk goes up through the parents and ends without a result at the first window that is not
  // a child, so windows outside an MDI client give null.
  for (HWND w = hwnd; w; w = GetParent(w)) {
    if (!(GetWindowLongPtrA(w, GWL_STYLE) & WS_CHILD)) return nullptr;
    if (!(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_MDICHILD)) continue;
    HWND client = GetParent(w);
    return client && reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) != w ? w : nullptr;
  }
  return nullptr;
}

// The steps a mouse message goes through as it is taken; false when one of
// them discards it.
bool DeliverMouse(const RawEvent &event) {
  const MSG &msg = event.msg;
  HWND hwnd = msg.hwnd;
  // The capture is read as the event is taken, and may differ from what it was when the event was
  // converted.
  const bool captured = GetCapture() != nullptr;
  if (!hwnd) return false;
  // This turns a non-client message back into its client counterpart, 0xA1 into 0x201, since
  // WM_SETCURSOR is sent with the client number.
  UINT clientMessage = msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK
                           ? msg.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE
                           : msg.message;
  // The test uses the raw message, so the second press of a double click and a press on the frame
  // count as presses too.
  if (!captured && IsButtonDown(event.message)) {
    HWND top = TopLevelWindow(hwnd);
    if (top && top != GetActiveWindow()) {
      LRESULT answer = SendMessageA(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                    MAKELPARAM(event.hitTest, event.message));
      // Any answer but the two that refuse activates, 0 included.
      if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT) ActivateByClick(top);
      if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return false;
    } else if (HWND child = InactiveMdiChildAround(hwnd)) {
      // Inside an active top-level window a press into a document window
      // behind another asks the same question, naming the document window
      // as the one to activate; its MDI handling brings it forward.
      LRESULT answer = SendMessageA(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(child),
                                    MAKELPARAM(event.hitTest, event.message));
      if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return false;
    }
  }
  // The handlers called above may have destroyed the window. The same check follows each later
  // step that runs program code.
  if (!IsWindow(hwnd)) return false;
  if (!captured) {
    SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(event.hitTest, clientMessage));
    if (!IsWindow(hwnd)) return false;
  }
  MOUSEHOOKSTRUCT info{event.point, hwnd, static_cast<UINT>(event.hitTest), 0};
  if (MouseHookDiscards(msg.message, info)) return false;
  return IsWindow(hwnd);
}

void RecordClick(const RawEvent &event) {
  // Moves and releases leave the record alone, so they do not break a double click. A press that
  // DeliverMouse discards never gets here and cannot begin one.
  LastClick &last = Input().lastClick;
  const UINT m = event.msg.message;
  if (m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK) {
    last = LastClick{};  // a third press starts again
  } else if (IsButtonDown(event.message)) {
    last = LastClick{event.msg.hwnd, event.message, event.point, event.time};
  }
}

void Push(const RawEvent &event) { Input().events.push_back(event); }

}  // namespace

// Kinds add up until they are read, and several arrivals of one kind count once.
void NoteArrival(UINT kinds) { newArrivals.fetch_or(kinds); }

void ClearNewArrivals() { newArrivals.store(0); }

// ---- GetQueueStatus ----
DWORD GetQueueStatus(UINT flags) {
  RequireWindowThread("GetQueueStatus");
  UINT now = 0;
  for (const RawEvent &event : Input().events)
    now |= event.kind == RawEvent::Kind::Key ? QS_KEY
           : event.kind == RawEvent::Kind::Move ? QS_MOUSEMOVE
                                                : QS_MOUSEBUTTON;
  if (PostedMessagesWaiting()) now |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  if (PaintPending()) now |= QS_PAINT;
  // Timers are not noted on arrival. A timer that is due is found by the clock and counts as both
  // new and waiting at each call.
  std::optional<ULONGLONG> due = NextTimerDue();
  if (due && *due <= CurrentClock().Milliseconds()) now |= QS_TIMER;
  // Reading the arrivals clears them, so a second call with nothing new has a low word of 0 apart
  // from a due timer, while the high word still shows what waits.
  UINT arrived = newArrivals.exchange(0) | (now & QS_TIMER);
  return MAKELONG(arrived & flags, now & flags);
}

// ---- GetInputState ----
BOOL GetInputState() {
  RequireWindowThread("GetInputState");
  // Mouse moves do not count as input here, only buttons and keys.
  for (const RawEvent &event : Input().events)
    if (event.kind != RawEvent::Kind::Move) return TRUE;
  return FALSE;
}

void InjectMouseMove(POINT screen) {
  RequireWindowThread("InjectMouseMove");
  // The event uses the position MovePointer answers, which need not be the one asked for.
  POINT at = MovePointer(screen);
  std::deque<RawEvent> &events = Input().events;
  RawEvent event{RawEvent::Kind::Move, at, WM_MOUSEMOVE, 0, 0, Now(), MouseKeys()};
  // A move replaces a move still waiting at the end of the queue, so a slow program gets the
  // latest position and not a backlog. One already converted may have been shown to the program
  // and stays as it is.
  if (!events.empty() && events.back().kind == RawEvent::Kind::Move && !events.back().converted)
    events.back() = event;
  else
    Push(event);
  NoteArrival(QS_MOUSEMOVE);
}

void InjectMouseButton(BYTE button, bool down, POINT screen) {
  RequireWindowThread("InjectMouseButton");
  POINT now{};
  GetCursorPos(&now);
  // A press away from the pointer is preceded by a move, so the program sees the mouse arrive
  // first. The position is then read again because the pointer may have stopped elsewhere.
  if (now.x != screen.x || now.y != screen.y) InjectMouseMove(screen);
  GetCursorPos(&now);
  UINT message = button == VK_RBUTTON ? WM_RBUTTONDOWN : button == VK_MBUTTON ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  // Each release message is one above its press: 0x204 becomes 0x205. A button that is neither
  // right nor middle counts as the left.
  if (!down) ++message;
  // This comes before MouseKeys is read, so a press includes its own button in the flags and a
  // release no longer does.
  RecordPhysicalKey(button, down);
  Push(RawEvent{RawEvent::Kind::Button, now, message, button, 0, Now(), MouseKeys()});
  NoteArrival(QS_MOUSEBUTTON);
}

void InjectKey(BYTE virtualKey, bool down) {
  RequireWindowThread("InjectKey");
  // The old state has to be read before the new one is recorded, or a first press would look like
  // a repeat.
  const bool wasDown = GetAsyncKeyState(virtualKey) < 0;
  RecordPhysicalKey(virtualKey, down);
  const bool alt = InputDown(VK_MENU);
  const bool ctrl = InputDown(VK_CONTROL);
  // Alt with a key (or Alt or F10 alone) makes the system-key messages.
  const bool system = (alt && !ctrl) || virtualKey == VK_F10 || (virtualKey == VK_MENU && !ctrl);
  UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  // The low word is a repeat count of 1 and the scan code starts at bit 16. For an extended key
  // with scan code 0x4B and no Alt, a first press gives 0x014B0001 and the release 0xC14B0001.
  DWORD data = 1 | (MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC) << 16);
  if (IsExtendedKey(virtualKey)) data |= 1u << 24;
  if (alt) data |= 1u << 29;
  // Bit 30 tells that the key was down before, which holds for a repeat and for a release.
  if (wasDown || !down) data |= 1u << 30;
  if (!down) data |= 1u << 31;
  Push(RawEvent{RawEvent::Kind::Key, POINT{}, message, virtualKey, static_cast<LPARAM>(data), Now()});
  NoteArrival(QS_KEY);
}

bool TakeInput(const MessageFilter &filter, bool remove, MSG *msg) {
  std::deque<RawEvent> &events = Input().events;
  while (!events.empty()) {
    RawEvent &event = Converted(events.front());
    // Only the oldest event is offered to the filter. One that does not match holds back those
    // behind it, so input is never taken out of order.
    if (!filter.Matches(event.msg.hwnd, event.msg.message)) return false;
    // A peek leaves the event in the queue, and neither changes the key state nor runs the
    // delivery steps.
    if (!remove) {
      *msg = event.msg;
      return true;
    }
    // The copy is needed because the event is removed before DeliverMouse sends messages, whose
    // handlers may read the queue themselves.
    RawEvent taken = event;
    events.pop_front();
    if (taken.kind == RawEvent::Kind::Key) {
      const bool down = taken.message == WM_KEYDOWN || taken.message == WM_SYSKEYDOWN;
      // The key state the program sees moves on as events are taken, even for a key whose window
      // has gone.
      RecordRetrievedKey(taken.key, down);
      if (taken.msg.hwnd && !IsWindow(taken.msg.hwnd)) continue;  // its window went meanwhile
      *msg = taken.msg;
      return true;
    }
    // The button state is recorded before delivery, so handlers called by DeliverMouse already see
    // it, and a discarded press or release still counts.
    if (taken.kind == RawEvent::Kind::Button) RecordRetrievedKey(taken.key, IsButtonDown(taken.message));
    // A discarded event is gone from the queue, and the loop tries the next one.
    if (!DeliverMouse(taken)) continue;
    RecordClick(taken);
    *msg = taken.msg;
    return true;
  }
  return false;
}
