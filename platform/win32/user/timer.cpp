// The timer list, in the order the timers were set; among timers due at the
// same moment the one set first comes first. Only the window thread touches it.
#include "platform/win32/user/timer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

// One running timer. The window and identifier together are its key, with a null window for a
// thread timer, and due is an absolute clock reading in milliseconds, not the time left.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  TIMERPROC procedure;
  ULONGLONG due;
};

std::vector<Timer> &Timers() {
  static std::vector<Timer> timers;
  return timers;
}

ULONGLONG TimerNow() { return CurrentClock().Milliseconds(); }

// The iterator points into the vector, so it holds only until the next push_back or erase.
std::vector<Timer>::iterator FindTimer(HWND hwnd, UINT_PTR id) {
  std::vector<Timer> &timers = Timers();
  return std::find_if(timers.begin(), timers.end(),
                      [&](const Timer &timer) { return timer.hwnd == hwnd && timer.id == id; });
}

// A thread timer's new identifier: the lowest one not in use.
UINT_PTR FreeThreadTimerId() {
  // With thread timers 1, 2 and 4 running the search stops at 3. Window timers do not count,
  // because the lookup is made with a null window.
  UINT_PTR id = 1;
  while (FindTimer(nullptr, id) != Timers().end()) ++id;
  return id;
}

// The earliest timer the filter lets through; null when there is none.
Timer *EarliestTimer(const MessageFilter &filter) {
  Timer *earliest = nullptr;
  // The strict comparison keeps the first of two timers with equal due readings, which gives the
  // order in which they were set.
  for (Timer &timer : Timers())
    if ((!earliest || timer.due < earliest->due) && filter.Matches(timer.hwnd, WM_TIMER)) earliest = &timer;
  return earliest;
}

}  // namespace

// ---- SetTimer ----
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  RequireWindowThread("SetTimer");
  if (hWnd && !WindowOrError(hWnd)) return 0;
  // A period of 0 becomes 10. A timer just set or just taken is therefore due later than the
  // present reading, so a loop that takes due timers at one reading comes to an end.
  UINT period = std::clamp<UINT>(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  auto existing = FindTimer(hWnd, nIDEvent);
  if (existing != Timers().end()) {
    // The entry is changed in place, so a restarted timer keeps its old rank among timers due
    // together.
    existing->period = period;
    existing->procedure = lpTimerFunc;
    existing->due = TimerNow() + period;
  } else {
    // An identifier that named no thread timer is dropped: asking for 77 while no thread timer
    // runs gives 1.
    if (!hWnd) nIDEvent = FreeThreadTimerId();
    Timers().push_back(Timer{hWnd, nIDEvent, period, lpTimerFunc, TimerNow() + period});
  }
  // The timer stays stored under 0, so KillTimer must be given 0 and not the 1 returned here.
  return (hWnd && nIDEvent == 0) ? 1 : nIDEvent;
}

// ---- KillTimer ----
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  RequireWindowThread("KillTimer");
  if (hWnd && !WindowOrError(hWnd)) return FALSE;
  auto timer = FindTimer(hWnd, uIDEvent);
  if (timer == Timers().end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Timers().erase(timer);
  return TRUE;
}

std::optional<ULONGLONG> NextTimerDue() { return NextTimerDue(MessageFilter{}); }

std::optional<ULONGLONG> NextTimerDue(const MessageFilter &filter) {
  const Timer *earliest = EarliestTimer(filter);
  if (!earliest) return std::nullopt;
  return earliest->due;
}

bool TakeDueTimer(const MessageFilter &filter, bool remove, MSG *msg) {
  // The clock is read once, so the due test, the message's time and the new period share one
  // reading.
  ULONGLONG now = TimerNow();
  Timer *timer = EarliestTimer(filter);
  // When the earliest match is not yet due, no later one can be.
  if (!timer || timer->due > now) return false;
  *msg = MSG{timer->hwnd, WM_TIMER, timer->id, reinterpret_cast<LPARAM>(timer->procedure),
             static_cast<DWORD>(now), POINT{0, 0}};
  // A 50 ms timer due at 50 but taken at 1000 is next due at 1050. Without remove nothing changes,
  // and the next call finds the same timer again.
  if (remove) timer->due = now + timer->period;
  return true;
}

TIMERPROC TimerProcedure(HWND hwnd, UINT_PTR id, LPARAM lParam) {
  auto timer = FindTimer(hwnd, id);
  // The value from the message is only compared; the pointer returned comes from the list. A timer
  // killed or given another procedure since the message was made yields null.
  if (timer == Timers().end() || reinterpret_cast<LPARAM>(timer->procedure) != lParam) return nullptr;
  return timer->procedure;
}

void KillWindowTimers(HWND hwnd) {
  std::erase_if(Timers(), [&](const Timer &timer) { return timer.hwnd == hwnd; });
}

std::string DescribeTimers() {
  std::string text;
  for (const Timer &timer : Timers()) {
    char owner[40] = "thread";
    if (timer.hwnd) std::snprintf(owner, sizeof owner, "window %#zx", reinterpret_cast<size_t>(timer.hwnd));
    char line[120];
    std::snprintf(line, sizeof line, "\n  %s timer %zu: every %u ms, due at %llu ms", owner,
                  static_cast<size_t>(timer.id), timer.period, static_cast<unsigned long long>(timer.due));
    text += line;
  }
  return text.empty() ? std::string("\n  (no timers)") : text;
}
