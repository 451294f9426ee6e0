// Timers: SetTimer and KillTimer, keyed by window and identifier, or thread
// timers with a TIMERPROC and no window. A timer never queues a message; when
// nothing is posted, GetMessageA and PeekMessageA make one WM_TIMER for the
// earliest timer that has fallen due (lParam carries its TIMERPROC, which
// DispatchMessageA then calls). Taking it restarts the period from that
// moment, so a late queue sees one WM_TIMER, never a backlog. Time is the
// process's one clock (platform/win32/kernel/clock.h), which tests advance by
// hand.
#pragma once

#include <optional>
#include <string>

#include "platform/win32/user/message_filter.h"
#include "platform/win32/user/user_types.h"

#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

// ---- SetTimer ----
// Periods are held between USER_TIMER_MINIMUM and USER_TIMER_MAXIMUM
// milliseconds, as on Windows. With a window, setting an existing identifier
// restarts that timer with the new period and procedure, and the answer is
// the identifier (1 for identifier 0, which is still a valid key). Without
// one, a new thread timer gets an identifier of its own unless nIDEvent names
// an existing thread timer.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// ---- KillTimer ----
// An unknown timer fails with ERROR_INVALID_PARAMETER.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// The clock reading (CurrentClock().Milliseconds()) at which the earliest
// timer falls due, or none while no timer runs; test drivers move the clock
// to it. With a filter, only timers whose WM_TIMER the filter lets through.
std::optional<ULONGLONG> NextTimerDue();
std::optional<ULONGLONG> NextTimerDue(const MessageFilter &filter);

// Makes the WM_TIMER of the earliest due timer the filter lets through;
// with `remove` the timer's period starts again now. False when none is due.
bool TakeDueTimer(const MessageFilter &filter, bool remove, MSG *msg);
// The procedure to call for a WM_TIMER: the TIMERPROC of the live timer the
// message names, when lParam is that procedure; otherwise null.
TIMERPROC TimerProcedure(HWND hwnd, UINT_PTR id, LPARAM lParam);
// Stops every timer of a window that is going.
void KillWindowTimers(HWND hwnd);
// One line per running timer, for reports of a wait that cannot end.
std::string DescribeTimers();
