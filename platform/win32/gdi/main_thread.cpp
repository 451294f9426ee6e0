/*
 * Holds one process-wide owner id that goes from zero to a thread's id once; the drawing check
 * compares against it and, on first use, claims it by an atomic exchange.
 */
#include "platform/win32/gdi/main_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/kernel/thread.h"

namespace {

std::atomic<DWORD> mainThread{0};

// "BOOL Rectangle(HDC, int, int, int, int)" names Rectangle.
std::string CallNameOf(const char *signature) {
  std::string name(signature);
  // Cutting at the parenthesis first keeps spaces among the parameters from being taken for the
  // one before the name.
  const size_t open = name.find('(');
  if (open != std::string::npos) name.resize(open);
  const size_t space = name.find_last_of(" *&");
  return space == std::string::npos ? name : name.substr(space + 1);
}

}  // namespace

DWORD ClaimMainThread() {
  DWORD owner = 0;
  const DWORD self = GetCurrentThreadId();
  // A failed exchange stores the present owner in owner, so both outcomes return the main thread's
  // id.
  return mainThread.compare_exchange_strong(owner, self) ? self : owner;
}

DWORD MainThreadId() { return mainThread.load(); }

void RequireDrawingThread(const DrawingCallSite &where) {
  const DWORD self = GetCurrentThreadId();
  const DWORD owner = mainThread.load(std::memory_order_relaxed);
  if (owner == self || ClaimMainThread() == self) return;
  std::fprintf(stderr,
               "velmora drawing layer: %s called on thread %u; device contexts and drawing objects belong to "
               "thread %u, other threads may only post messages and check handles\n",
               CallNameOf(where.function_name()).c_str(), unsigned(self), unsigned(owner));
  std::fflush(stderr);
  std::abort();
}
