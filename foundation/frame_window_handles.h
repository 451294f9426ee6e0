// The handles of the main frame window and of its client window, on which
// the run time posts its private messages and sets script timers. Whoever
// owns the run loop creates the windows and records their handles here;
// until then there are none (null).
#pragma once

#include "platform/win32/user/user_types.h"

HWND GetFrameWindow();
void SetFrameWindow(HWND frame);
// The frame's client window, on which script timers are set.
HWND GetFrameClientWindow();
void SetFrameClientWindow(HWND client);
