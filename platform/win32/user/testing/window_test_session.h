// A test's hold on the window manager: the manual clock installed for the
// test's life, and pumps that translate and dispatch what is pending and move
// time on, as the program's main loop would, without ever sleeping. Test-only.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/win32/kernel/clock.h"
#include "platform/win32/user/user_types.h"

class WindowTestSession {
 public:
  // Starts the manual clock at 0 ms.
  WindowTestSession();
  // Fails the test when it left posted messages, a quit request, running
  // timers or unused modal drivers behind; the messages and the quit request are cleared so the next
  // test starts with an empty queue.
  ~WindowTestSession();
  WindowTestSession(const WindowTestSession &) = delete;
  WindowTestSession &operator=(const WindowTestSession &) = delete;

  ManualClock &clock() { return clock_; }

  // Dispatches posted messages and due timers until nothing is left or
  // WM_QUIT is next (it stays in the queue). Returns how many were dispatched.
  int Pump();
  // Moves the clock on by the given time, stopping to pump at each moment a
  // timer falls due, so timers fire as they would in real time; pumps at the
  // end as well. Returns how many messages were dispatched.
  int Advance(ULONGLONG milliseconds);

  // Synthetic input through the real input path (input.h), then a pump.
  // A press and release of a mouse button (VK_LBUTTON, VK_RBUTTON,
  // VK_MBUTTON) at a point in the window's client coordinates.
  void Click(HWND hwnd, POINT client, BYTE button = 0x01);
  // A key pressed and released, with the modifier keys (VK_SHIFT,
  // VK_CONTROL, VK_MENU) held down around it.
  void Key(BYTE virtualKey, std::initializer_list<BYTE> held = {});
  // Each character typed as its key on the US layout (with Shift where the
  // layout needs it).
  void Type(const std::string &text);
  // Queues a modal driver (modal_state.h): the next modal run that finds
  // nothing to do calls it with its window. Input given inside a driver is
  // left for the modal run to take; elsewhere Click, Key and Type pump.
  void OnModal(std::function<void(HWND modal)> driver);

 private:
  ScopedManualClock clock_;
};
