// Robust process-shared mutexes and the conditions that wait with them.
#include "platform/win32/kernel/robust_mutex.h"

#include <cerrno>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/wait.h"

void InitSharedMutex(pthread_mutex_t *mutex) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  // Windows mutexes may be taken again by the thread that holds them.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

void InitSharedCondition(pthread_cond_t *condition) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(condition, &attr);
  pthread_condattr_destroy(&attr);
}

ClockMoment DeadlineAfter(DWORD milliseconds) {
  ClockMoment t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += milliseconds / 1000;
  t.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

DWORD LockSharedMutex(pthread_mutex_t *mutex, DWORD milliseconds) {
  int result;
  if (milliseconds == INFINITE) {
    result = pthread_mutex_lock(mutex);
  } else if (milliseconds == 0) {
    result = pthread_mutex_trylock(mutex);
    if (result == EBUSY) return WAIT_TIMEOUT;
  } else {
    ClockMoment deadline = DeadlineAfter(milliseconds);
    result = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
  }
  switch (result) {
    case 0: return WAIT_OBJECT_0;
    case EOWNERDEAD:
      // The caller owns it now; whatever it guards may be half changed,
      // which is what WAIT_ABANDONED tells.
      pthread_mutex_consistent(mutex);
      return WAIT_ABANDONED;
    case ETIMEDOUT: return WAIT_TIMEOUT;
    default:
      SetLastError(Win32ErrorFromErrno(result));
      return WAIT_FAILED;
  }
}
