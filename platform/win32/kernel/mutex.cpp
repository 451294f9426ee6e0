// Mutex objects over robust process-shared mutexes in shared segments.
#include "platform/win32/kernel/mutex.h"

#include <pthread.h>

#include <cerrno>
#include <memory>

#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/named_object.h"
#include "platform/win32/kernel/robust_mutex.h"
#include "platform/win32/kernel/shared_segment.h"

namespace {

// Ties a handle to a lock that lives in shared memory. Each create or open of a name makes its own
// MutexObject, yet all of them reach the same pthread_mutex_t, so ownership goes with the locking
// thread and not with the handle.
class MutexObject : public KernelObject {
 public:
  explicit MutexObject(std::shared_ptr<SharedSegment> segment)
      : KernelObject(KernelObjectKind::Mutex), segment_(std::move(segment)) {}
  DWORD Wait(DWORD milliseconds) override { return LockSharedMutex(lock(), milliseconds); }
  pthread_mutex_t *lock() const { return static_cast<pthread_mutex_t *>(segment_->data()); }

 private:
  // Owns a share of the mapping that lock() points into; the pointer must not outlive this object.
  std::shared_ptr<SharedSegment> segment_;
};

HANDLE OpenMutexObject(LPCSTR name, bool create, bool initialOwner) {
  SegmentRequest request;
  request.kind = "mutex";
  request.size = sizeof(pthread_mutex_t);
  request.create = create;
  request.keepMapped = true;
  // A new mutex is taken before anyone else can see it.
  request.initialise = [initialOwner](void *memory) {
    auto *lock = static_cast<pthread_mutex_t *>(memory);
    InitSharedMutex(lock);
    // The calling thread becomes the owner with one take to its name, so it owes one ReleaseMutex
    // even if it never waits.
    if (initialOwner) pthread_mutex_lock(lock);
  };
  return OpenNamedObject<MutexObject>(std::move(request), name);
}

}  // namespace

// ---- CreateMutexA ----
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
  return OpenMutexObject(lpName, true, bInitialOwner);
}

// ---- OpenMutexA ----
HANDLE OpenMutexA(DWORD, BOOL, LPCSTR lpName) {
  // Opening needs a name to look up, whereas CreateMutexA lets a null name through for an unnamed
  // mutex.
  if (!lpName || !*lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return OpenMutexObject(lpName, false, false);
}

// ---- ReleaseMutex ----
BOOL ReleaseMutex(HANDLE hMutex) {
  // The shared pointer held here keeps the lock's memory mapped until the unlock returns, even if
  // another thread closes the handle meanwhile.
  auto mutex = FindKernelObjectOf<MutexObject>(hMutex, KernelObjectKind::Mutex);
  if (!mutex) return FALSE;
  int result = pthread_mutex_unlock(mutex->lock());
  if (result == 0) return TRUE;
  // pthread calls return their error instead of setting errno, so result is what gets translated.
  // EPERM means that the calling thread does not hold the lock.
  SetLastError(result == EPERM ? ERROR_NOT_OWNER : Win32ErrorFromErrno(result));
  return FALSE;
}
