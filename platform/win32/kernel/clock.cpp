// The process clock: the system's monotonic and real-time clocks by default, a
// manual clock in tests.
#include "platform/win32/kernel/clock.h"

#include <atomic>
#include <ctime>

#include "platform/win32/kernel/file_times.h"

namespace {

// Seconds between 1 January 1601 and 1 January 1970.
constexpr ULONGLONG kUnixEpochIn100ns = 116444736000000000ULL;

class SystemClock : public Clock {
 public:
  ULONGLONG Milliseconds() const override {
    LinuxTime ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
  }
  ULONGLONG Now() const override {
    LinuxTime ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return kUnixEpochIn100ns + static_cast<ULONGLONG>(ts.tv_sec) * 10000000 +
           static_cast<ULONGLONG>(ts.tv_nsec) / 100;
  }
};

// Declared before the pointer below, which starts out at its address.
const SystemClock systemClock;
// Holds a borrowed pointer that is never null; being atomic, it can be read and replaced from
// different threads.
std::atomic<const Clock *> current{&systemClock};

}  // namespace

const Clock &CurrentClock() { return *current.load(); }

void SetCurrentClock(const Clock *clock) { current.store(clock ? clock : &systemClock); }

ManualClock::ManualClock(ULONGLONG now, ULONGLONG milliseconds) : now_(now), milliseconds_(milliseconds) {}

ULONGLONG ManualClock::Milliseconds() const { return milliseconds_; }

ULONGLONG ManualClock::Now() const { return now_; }

void ManualClock::Advance(ULONGLONG milliseconds) {
  // One millisecond is 10000 units of 100 ns, so advancing by 5 adds 50000 to the date reading.
  milliseconds_ += milliseconds;
  now_ += milliseconds * 10000;
}

// Leaves the millisecond count alone, so a changed date does not look like elapsed time.
void ManualClock::SetNow(ULONGLONG now) { now_ = now; }

// The base and the previous clock are set up before the body installs this one. Nested scopes must
// end in reverse order, or a destructor would restore the wrong clock.
ScopedManualClock::ScopedManualClock(ULONGLONG now, ULONGLONG milliseconds)
    : ManualClock(now, milliseconds), previous_(&CurrentClock()) {
  SetCurrentClock(this);
}

ScopedManualClock::~ScopedManualClock() { SetCurrentClock(previous_); }
