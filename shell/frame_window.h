// The main frame window's part in the run time: the window that receives the
// private messages that run the next queued script task (4024), end the
// type-ahead hold (4026), put back the key state after a queued keystroke
// went to a modal window (4028), run a command string (4029) and open the
// file named at start-up (5054); and that stays disabled while a property
// builder runs. Whoever owns the run loop registers a window class with
// this procedure, creates the frame and records its handle
// (foundation/frame_window_handles.h); until then there is none.
#pragma once

#include "foundation/frame_window_handles.h"
#include "platform/win32/user/user_types.h"

constexpr UINT kRestoreKeyStateMessage = 4028;
// lParam: the command text or the file name, which must live until the
// message is handled.
constexpr UINT kRunCommandMessage = 4029;
constexpr UINT kOpenFileMessage = 5054;

// How many of the runs the frame's messages started (commands, files, queued
// tasks) ended before their end: an error, an interrupt, a file that could
// not be opened.
int FrameRunFailures();
void ResetFrameRunFailures();

// Handles the private messages above; everything else goes to
// DefWindowProcA.
LRESULT CALLBACK FrameWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
