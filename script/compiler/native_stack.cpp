// The thread's stack limit, looked up once per thread: from the thread
// library for threads it made, and for the main thread by the thread
// library's own rule read from the process's map without its line-by-line
// scanf (most of the cost of a short run's first compile).
#include "script/compiler/native_stack.h"

#include "foundation/kernel_files.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string>

extern "C" void *__libc_stack_end;

namespace {

// A hexadecimal number at `at`, stepping past it.
uintptr_t Hex(const char *&at, const char *end) {
  uintptr_t value = 0;
  for (; at < end; ++at) {
    const char c = *at;
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) break;
    value = value * 16 + static_cast<uintptr_t>(digit);
  }
  return value;
}

// The main thread's lowest stack address as the thread library works it out:
// the stack ends with the page holding __libc_stack_end, reaches down by the
// stack size limit less what lies above that page in its mapping (rounded
// down to pages), and never into the mapping below. 0 when the map cannot be
// read.
uintptr_t MainStackLow() {
  const std::string map = ReadKernelFile("/proc/self/maps");
  if (map.empty()) return 0;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return 0;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto marker = reinterpret_cast<uintptr_t>(__libc_stack_end);
  const uintptr_t stackEnd = (marker & -page) + page;
  uintptr_t lastTo = 0;
  for (const char *at = map.data(), *end = at + map.size(); at < end;) {
    const char *line = at;
    const uintptr_t from = Hex(at, end);
    const bool range = at < end && *at == '-' && at > line;
    uintptr_t to = 0;
    if (range) to = Hex(++at, end);
    while (at < end && *at++ != '\n') {
    }
    if (!range) continue;
    if (from <= marker && marker < to) {
      uintptr_t size = (static_cast<uintptr_t>(limit.rlim_cur) - (to - stackEnd)) & -page;
      if (size > stackEnd - lastTo) size = stackEnd - lastTo;
      return stackEnd - size;
    }
    lastTo = to;
  }
  return 0;
}

uintptr_t ThreadStackLow() {
  pthread_attr_t attr;
  void *address = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &address, &size);
    pthread_attr_destroy(&attr);
  }
  return reinterpret_cast<uintptr_t>(address);
}

uintptr_t StackLow() {
  thread_local uintptr_t low = [] {
    const uintptr_t main = gettid() == getpid() ? MainStackLow() : 0;
    return main ? main : ThreadStackLow();
  }();
  return low;
}

}  // namespace

size_t NativeStackRemaining() {
  char here;
  const uintptr_t at = reinterpret_cast<uintptr_t>(&here);
  const uintptr_t low = StackLow();
  return at > low ? at - low : 0;
}
