// The window thread's identity, fixed by the first call that needs one.
#include "platform/win32/user/window_thread.h"

#include <cstdio>
#include <cstdlib>

#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/kernel/thread.h"

// Windows and drawing share one owner: the thread that first used either.
DWORD ClaimWindowThread() { return ClaimMainThread(); }

void RequireWindowThread(const char *call) {
  DWORD self = GetCurrentThreadId();
  DWORD owner = ClaimWindowThread();
  if (owner == self) return;
  AbortWindowManager(std::string(call) + " called on thread " + std::to_string(self) +
                     "; windows, timers and the message queue belong to thread " + std::to_string(owner) +
                     ", other threads may only post messages and check handles");
}

DWORD WindowThreadId() { return MainThreadId(); }

void AbortWindowManager(const std::string &why) {
  std::fprintf(stderr, "velmora window manager: %s\n", why.c_str());
  std::fflush(stderr);
  std::abort();
}
