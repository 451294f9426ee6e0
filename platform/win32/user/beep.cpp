// The beep record, guarded because Beep may come from any thread.
#include "platform/win32/user/beep.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/win32/kernel/last_error.h"

namespace {

// Appends beeps to one locked list until TakeRecordedBeeps hands it over, while a separate atomic
// switch decides whether MessageBeep adds to it.
std::mutex recordLock;
std::vector<RecordedBeep> record;
std::atomic<bool> enabled{true};

void Record(RecordedBeep beep) {
  std::lock_guard<std::mutex> lock(recordLock);
  record.push_back(beep);
}

}  // namespace

// ---- MessageBeep ----
BOOL MessageBeep(UINT uType) {
  if (enabled) Record(RecordedBeep{uType, 0, 0});
  return TRUE;
}

// ---- Beep ----
BOOL Beep(DWORD dwFreq, DWORD dwDuration) {
  // Both limits are allowed: 36 fails and 37 is recorded.
  if (dwFreq < 37 || dwFreq > 32767) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Record(RecordedBeep{0, dwFreq, dwDuration});
  return TRUE;
}

std::vector<RecordedBeep> TakeRecordedBeeps() {
  std::lock_guard<std::mutex> lock(recordLock);
  // Reading and emptying happen under one lock, so a beep from another thread lands either in this
  // result or in the next.
  return std::exchange(record, {});
}

bool BeepsEnabled() { return enabled; }

void EnableBeeps(bool on) { enabled = on; }
