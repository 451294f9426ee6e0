// Locks that live in memory shared between processes: a robust, recursive
// POSIX mutex, so that a holder that dies (thread or whole process) does not
// wedge the others. The next one to lock it learns that the holder died,
// which the mutex objects report as WAIT_ABANDONED, as Windows does.
#pragma once

#include <pthread.h>
#include <time.h>

#include <type_traits>

#include "platform/win32/types.h"

namespace robust_mutex_detail {
template <class Result, class ClockId, class Moment>
Moment *MomentOf(Result (*)(ClockId, Moment *));
}
// The C library's record of a moment (seconds and nanoseconds), the way its
// timed waits take their deadline; named after clock_gettime's argument.
using ClockMoment = std::remove_pointer_t<decltype(robust_mutex_detail::MomentOf(&clock_gettime))>;

// Prepares a mutex in shared memory that no one uses yet.
void InitSharedMutex(pthread_mutex_t *mutex);

// Prepares a condition variable in shared memory that waits by the monotonic
// clock.
void InitSharedCondition(pthread_cond_t *condition);

// Locks the mutex within the time given (INFINITE: without limit):
// WAIT_OBJECT_0, WAIT_ABANDONED (locked, but its last holder died holding
// it), WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
DWORD LockSharedMutex(pthread_mutex_t *mutex, DWORD milliseconds);

// The moment the given number of milliseconds from now, by the monotonic
// clock.
ClockMoment DeadlineAfter(DWORD milliseconds);
