// DefWindowProcA's mouse work in the non-client area: a press on the caption
// moves the window, on the sizing frame sizes it, on a caption button
// carries out its command when released over it, on a scroll bar scrolls;
// each runs as WM_SYSCOMMAND, which a program may answer itself. The loops
// take messages with GetMessageA while they hold the capture, so a test
// injects the whole gesture (press, moves, release) before it pumps.
#pragma once

#include <functional>

#include "platform/win32/user/user_types.h"

// The timer id DefWindowProcA's loops use for their repeats on the window.
constexpr UINT_PTR kTrackingTimer = 0xFFF0;

// Holds the capture and hands `step` each mouse message for the window, its
// tracking timer and Esc presses, until `step` answers false, the button is
// released (after `step` has seen it) or the capture is lost. Other messages
// are dispatched as usual; WM_QUIT ends the loop and is posted again.
void RunTrackingLoop(HWND hwnd, const std::function<bool(const MSG &)> &step);

LRESULT DefaultNcLButtonDown(HWND hwnd, WPARAM hitTest, LPARAM screen);
LRESULT DefaultNcLButtonDblClk(HWND hwnd, WPARAM hitTest);
LRESULT DefaultSysCommand(HWND hwnd, WPARAM command, LPARAM screen);
