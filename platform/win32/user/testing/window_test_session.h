// A test's hold on the window manager: the manual clock installed for the
// test's life, and pumps that translate and dispatch what is pending and move
// time on, as the program's main loop would, without ever sleeping. Test-only.
#pragma once

#include "platform/win32/kernel/clock.h"

class WindowTestSession {
 public:
  // Starts the manual clock at 0 ms.
  WindowTestSession();
  // Fails the test when it left posted messages, a quit request or running
  // timers behind; the messages and the quit request are cleared so the next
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

 private:
  ScopedManualClock clock_;
};
