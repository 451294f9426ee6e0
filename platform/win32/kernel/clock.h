// The one clock of the process. GetTickCount, the current date and time, and
// later the timers, double clicks and caret blink all read it, so a test can
// set and advance time instead of sleeping. The system clock is the default.
#pragma once

#include "platform/win32/types.h"

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; only differences matter.
  virtual ULONGLONG Milliseconds() const = 0;
  // The current moment as 100-nanosecond intervals since 1 January 1601 UTC.
  virtual ULONGLONG Now() const = 0;
};

// The clock in force.
const Clock &CurrentClock();
// Makes the clock current until it is replaced; nullptr restores the system
// clock. The caller keeps the clock alive while it is current.
void SetCurrentClock(const Clock *clock);

// A clock that moves only when told to: both readings advance together.
class ManualClock : public Clock {
 public:
  explicit ManualClock(ULONGLONG now = 0, ULONGLONG milliseconds = 0);
  ULONGLONG Milliseconds() const override;
  ULONGLONG Now() const override;
  void Advance(ULONGLONG milliseconds);
  void SetNow(ULONGLONG now);

 private:
  ULONGLONG now_;
  ULONGLONG milliseconds_;
};

// Installs a manual clock for the life of a scope and restores the previous
// clock afterwards.
class ScopedManualClock : public ManualClock {
 public:
  explicit ScopedManualClock(ULONGLONG now = 0, ULONGLONG milliseconds = 0);
  ~ScopedManualClock() override;
  ScopedManualClock(const ScopedManualClock &) = delete;
  ScopedManualClock &operator=(const ScopedManualClock &) = delete;

 private:
  const Clock *previous_;
};
