// The main frame window's part in the run time: the window that receives the
// message that runs the next queued script task (4024), and that stays
// disabled while a property builder runs. Whoever owns the run loop
// registers a window class with this procedure, creates the frame and
// records its handle here; until then there is none.
#pragma once

#include "platform/win32/user/user_types.h"

HWND GetFrameWindow();
void SetFrameWindow(HWND frame);
// The frame's client window, on which script timers are set; null while
// there is none.
HWND GetFrameClientWindow();
void SetFrameClientWindow(HWND client);

// Runs the next queued script task on message 4024; everything else goes to
// DefWindowProcA.
LRESULT CALLBACK FrameWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
