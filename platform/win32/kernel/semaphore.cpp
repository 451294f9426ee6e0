// Semaphore objects: a count guarded by a robust process-shared mutex, with a
// condition that waiters sleep on, in a shared segment.
#include "platform/win32/kernel/semaphore.h"

#include <pthread.h>

#include <cerrno>
#include <memory>

#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/named_object.h"
#include "platform/win32/kernel/robust_mutex.h"
#include "platform/win32/kernel/shared_segment.h"
#include "platform/win32/kernel/wait.h"

namespace {

// This record is the shared memory itself, so processes that open one named semaphore work on the
// same lock, condition and count. Under the lock, 0 <= count <= maximum holds.
struct SemaphoreState {
  pthread_mutex_t lock;
  pthread_cond_t released;
  LONG count;
  LONG maximum;
};

class SemaphoreObject : public KernelObject {
 public:
  explicit SemaphoreObject(std::shared_ptr<SharedSegment> segment)
      : KernelObject(KernelObjectKind::Semaphore), segment_(std::move(segment)) {}

  DWORD Wait(DWORD milliseconds) override {
    SemaphoreState &s = state();
    // Fixed before the lock is taken, so time spent getting the lock counts towards the timeout.
    // For INFINITE the value goes unused.
    ClockMoment deadline = DeadlineAfter(milliseconds == INFINITE ? 0 : milliseconds);
    // WAIT_ABANDONED passes as success: the mutex is then held and already marked consistent, and
    // the count is changed by a single store.
    if (LockSharedMutex(&s.lock, INFINITE) == WAIT_FAILED) return WAIT_FAILED;
    // A broadcast wakes all waiters though the count may serve only some, and a condition wait may
    // wake for no reason, so the count is tested again after each wake.
    while (s.count == 0) {
      if (milliseconds == 0) break;
      int result = milliseconds == INFINITE ? pthread_cond_wait(&s.released, &s.lock)
                                            : pthread_cond_clockwait(&s.released, &s.lock, CLOCK_MONOTONIC, &deadline);
      // A process that died inside a release left the count itself whole.
      if (result == EOWNERDEAD) pthread_mutex_consistent(&s.lock);
      if (result == ETIMEDOUT) break;
    }
    // Read once more under the lock, so a unit released just as the wait timed out is still taken.
    bool taken = s.count > 0;
    if (taken) --s.count;
    pthread_mutex_unlock(&s.lock);
    return taken ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }

  bool Release(LONG count, LONG &previous) {
    SemaphoreState &s = state();
    if (LockSharedMutex(&s.lock, INFINITE) == WAIT_FAILED) return false;
    previous = s.count;
    // A release is all or nothing. Subtracting cannot overflow, as adding the two counts could:
    // with maximum 2 and s.count 2, one more gives 1 <= 0 and is refused.
    bool fits = count <= s.maximum - s.count;
    if (fits) s.count += count;
    pthread_mutex_unlock(&s.lock);
    // Woken after the unlock, a waiter finds the lock free instead of
    // sleeping on it once more until this thread lets go.
    if (fits) pthread_cond_broadcast(&s.released);
    if (!fits) SetLastError(ERROR_TOO_MANY_POSTS);
    return fits;
  }

 private:
  SemaphoreState &state() const { return *static_cast<SemaphoreState *>(segment_->data()); }
  std::shared_ptr<SharedSegment> segment_;
};

HANDLE OpenSemaphoreObject(LPCSTR name, bool create, LONG initial, LONG maximum) {
  SegmentRequest request;
  request.kind = "semaphore";
  request.size = sizeof(SemaphoreState);
  request.create = create;
  // Its lock is held only inside the calls below, never across them.
  request.initialise = [initial, maximum](void *memory) {
    auto *s = static_cast<SemaphoreState *>(memory);
    InitSharedMutex(&s->lock);
    InitSharedCondition(&s->released);
    s->count = initial;
    s->maximum = maximum;
  };
  return OpenNamedObject<SemaphoreObject>(std::move(request), name);
}

}  // namespace

// ---- CreateSemaphoreA ----
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName) {
  // These bounds set up the range that the subtraction in Release relies on.
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return OpenSemaphoreObject(lpName, true, lInitialCount, lMaximumCount);
}

// ---- OpenSemaphoreA ----
HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR lpName) {
  // Refused here because a null name makes OpenSharedSegment create a fresh segment even when
  // create is false.
  if (!lpName || !*lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The counts 0 and 1 are never stored: a named segment that is only opened does not run
  // initialise.
  return OpenSemaphoreObject(lpName, false, 0, 1);
}

// ---- ReleaseSemaphore ----
BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, PLONG lpPreviousCount) {
  auto semaphore = FindKernelObjectOf<SemaphoreObject>(hSemaphore, KernelObjectKind::Semaphore);
  if (!semaphore) return FALSE;
  // A negative count would pass the test in Release and lower the semaphore's count.
  if (lReleaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONG previous = 0;
  if (!semaphore->Release(lReleaseCount, previous)) return FALSE;
  if (lpPreviousCount) *lpPreviousCount = previous;
  return TRUE;
}
