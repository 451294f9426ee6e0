// The message queue of the window thread. Any thread may post to it; only the
// window thread reads it. A message is taken in Windows order: posted messages
// first (oldest first), then input (input.h), then WM_QUIT once
// PostQuitMessage has asked for it and nothing the caller asked for is posted,
// then WM_PAINT for a window owed one (paint.h), then a WM_TIMER for the
// earliest due timer. Posts from other threads wake a waiting window thread through an
// eventfd. Other threads have no queue: posting to one fails with
// ERROR_INVALID_THREAD_ID.
//
// Under a test's manual clock nothing ever sleeps: a GetMessageA or
// WaitMessage that finds nothing to do would wait for ever, so it ends the
// process with a report of the timers and the open modal loops instead.
#pragma once

#include "platform/win32/user/user_types.h"

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// ---- PostMessageA ----
// Safe from any thread. A NULL window posts to the calling thread, as
// PostThreadMessageA does.
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// ---- PostThreadMessageA ----
// Safe from any thread. Only the window thread has a queue; a thread that
// posts to itself before any thread has used the window manager becomes the
// window thread.
BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// ---- PostQuitMessage ----
void PostQuitMessage(int nExitCode);
// ---- GetMessageA ----
// FALSE for WM_QUIT, -1 with ERROR_INVALID_WINDOW_HANDLE for a filter window
// that is not live, TRUE otherwise. WM_QUIT comes whatever the filters ask.
BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// ---- PeekMessageA ----
// PM_NOYIELD has nothing to do here and is accepted.
BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// ---- WaitMessage ----
// Differs from Windows: returns as soon as any message can be taken, also one
// that was already there when a PeekMessageA left it in place.
BOOL WaitMessage();
// ---- DispatchMessageA ----
// A WM_TIMER whose lParam is the TIMERPROC of the live timer it names calls
// that procedure; any other lParam is never called (as on current Windows),
// and the message goes to the window procedure like any other. Messages for
// no window are not dispatched.
LRESULT DispatchMessageA(const MSG *lpMsg);
// ---- TranslateMessage ----
// A WM_KEYDOWN whose key gives a character under the keyboard state of the
// moment (keyboard_state.h) posts WM_CHAR with that character, a
// WM_SYSKEYDOWN posts WM_SYSCHAR, both with the key message's lParam and
// behind what is already queued; the characters come from the fixed US
// layout (keyboard_layout.h). Answers TRUE for the four key messages,
// translated or not, FALSE for any other.
BOOL TranslateMessage(const MSG *lpMsg);

// Whether any posted message waits (for GetQueueStatus).
bool PostedMessagesWaiting();
