// The thread's stack limit from the thread library, looked up once per
// thread.
#include "script/compiler/native_stack.h"

#include <pthread.h>

#include <cstdint>

namespace {
uintptr_t StackLow() {
  thread_local uintptr_t low = [] {
    pthread_attr_t attr;
    void *address = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstack(&attr, &address, &size);
      pthread_attr_destroy(&attr);
    }
    return reinterpret_cast<uintptr_t>(address);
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
