// The choice of messages a GetMessageA or PeekMessageA call asks for: which
// window's messages, and which range of message numbers. Posted messages and
// timers are matched alike.
#pragma once

#include "platform/win32/user/user_types.h"

struct MessageFilter {
  // NULL: every message of the thread; (HWND)-1: only messages posted to no
  // window; otherwise the window's messages and its descendants'.
  HWND window = nullptr;
  // Both 0: every number. With first above last the range wraps: numbers
  // from first up and from last down, as Windows reads it.
  UINT first = 0;
  UINT last = 0;

  bool Matches(HWND hwnd, UINT message) const;
  // Whether a window filter names a live window (or none, or the thread).
  bool WindowIsValid() const;
};
