// The window thread's identity, fixed by the first call that needs one.
#include "platform/win32/user/window_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/win32/kernel/thread.h"

namespace {

std::atomic<DWORD> windowThread{0};

}  // namespace

DWORD ClaimWindowThread() {
  DWORD owner = 0;
  DWORD self = GetCurrentThreadId();
  return windowThread.compare_exchange_strong(owner, self) ? self : owner;
}

void RequireWindowThread(const char *call) {
  DWORD self = GetCurrentThreadId();
  DWORD owner = ClaimWindowThread();
  if (owner == self) return;
  AbortWindowManager(std::string(call) + " called on thread " + std::to_string(self) +
                     "; windows, timers and the message queue belong to thread " + std::to_string(owner) +
                     ", other threads may only post messages and check handles");
}

DWORD WindowThreadId() { return windowThread.load(); }

void AbortWindowManager(const std::string &why) {
  std::fprintf(stderr, "velmora window manager: %s\n", why.c_str());
  std::fflush(stderr);
  std::abort();
}
