// Threads over POSIX threads, and Sleep.
#include "platform/win32/kernel/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/process.h"
#include "platform/win32/kernel/wait.h"

namespace {

// What the thread and its handles share; it outlives whichever ends last.
struct ThreadState {
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
  std::mutex mutex;
  std::condition_variable changed;
  // Stays 0 until the new thread has stored its own id; CreateThread waits for that change.
  DWORD id = 0;
  bool ended = false;
  // A thread function that itself returns STILL_ACTIVE cannot be told from a running one by this
  // value; only the ended flag tells them apart.
  DWORD exitCode = STILL_ACTIVE;
};

class StartedThread : public KernelObject {
 public:
  explicit StartedThread(std::shared_ptr<ThreadState> state)
      : KernelObject(KernelObjectKind::Thread), state_(std::move(state)) {}

  // The predicate is tested under the lock before any sleep, so a thread that ended earlier is
  // reported at once and a wait of 0 is a plain poll. INFINITE needs its own branch, because as a
  // millisecond count it would run out after about 49.7 days.
  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock<std::mutex> lock(state_->mutex);
    auto ended = [this] { return state_->ended; };
    if (milliseconds == INFINITE) state_->changed.wait(lock, ended);
    else state_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ended);
    return state_->ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }

  DWORD ExitCode() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->exitCode;
  }

 private:
  std::shared_ptr<ThreadState> state_;
};

// Takes ownership of the heap-allocated shared_ptr that CreateThread passes through the void
// pointer. The local copy keeps the state alive even if the handle is closed while the thread
// still runs.
void *RunThread(void *argument) {
  std::shared_ptr<ThreadState> state(*static_cast<std::shared_ptr<ThreadState> *>(argument));
  delete static_cast<std::shared_ptr<ThreadState> *>(argument);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->id = GetCurrentThreadId();
  }
  state->changed.notify_all();
  DWORD code = state->start(state->parameter);
  {
    // The exit code and the flag change under one lock, so a waiter that sees the thread ended
    // also finds its final code.
    std::lock_guard<std::mutex> lock(state->mutex);
    state->exitCode = code;
    state->ended = true;
  }
  state->changed.notify_all();
  return nullptr;
}

}  // namespace

// ---- CreateThread ----
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (dwCreationFlags & CREATE_SUSPENDED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto state = std::make_shared<ThreadState>();
  state->start = lpStartAddress;
  state->parameter = lpParameter;
  // The handle is made before the thread, so running out of handles fails while nothing has
  // started yet; a failed pthread_create below takes the handle out again.
  HANDLE handle = InsertKernelObject(std::make_shared<StartedThread>(state));
  if (!handle) return nullptr;
  pthread_t thread;
  auto *argument = new std::shared_ptr<ThreadState>(state);
  int result = pthread_create(&thread, nullptr, RunThread, argument);
  // pthread_create returns its error instead of setting errno. RunThread never ran in this case,
  // so the argument still belongs to this function.
  if (result != 0) {
    delete argument;
    RemoveKernelObject(handle, KernelObjectKind::Thread);
    SetLastError(result == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : Win32ErrorFromErrno(result));
    return nullptr;
  }
  // Nobody joins the thread: waiting goes through the shared state, and a detached thread gives
  // back its resources when it ends.
  pthread_detach(thread);
  if (lpThreadId) {
    // Only the new thread can ask for its own kernel id, so the caller blocks until RunThread has
    // stored it. Without an lpThreadId there is no such wait.
    std::unique_lock<std::mutex> lock(state->mutex);
    state->changed.wait(lock, [&] { return state->id != 0; });
    *lpThreadId = state->id;
  }
  return handle;
}

// ---- GetExitCodeThread ----
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto thread = std::dynamic_pointer_cast<StartedThread>(FindKernelObjectOfKind(hThread, KernelObjectKind::Thread));
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *lpExitCode = thread->ExitCode();
  return TRUE;
}

// ---- GetCurrentThreadId ----
namespace {
// Asked on every message, window and lock call: each thread asks the kernel
// once. A forked child's thread is a new thread and asks again.
thread_local DWORD currentThreadId = 0;
void ForgetCurrentThreadId() { currentThreadId = 0; }
}  // namespace

DWORD GetCurrentThreadId() {
  if (currentThreadId == 0) {
    // The static initialiser registers the handler once for the whole process, whichever thread
    // comes first. It runs in the child after a fork, where the copied thread-local would still
    // hold the parent's id.
    static const int forgetInChild = pthread_atfork(nullptr, nullptr, ForgetCurrentThreadId);
    (void)forgetInChild;
    currentThreadId = static_cast<DWORD>(syscall(SYS_gettid));
  }
  return currentThreadId;
}

// ---- Sleep ----
void Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    // pause returns whenever a signal handler has run, hence the loop.
    for (;;) pause();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}
