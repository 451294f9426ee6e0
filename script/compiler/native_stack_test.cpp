// The stack left to a thread agrees with the thread library's own figures,
// on the main thread (whose limit is worked out from the process's map) and
// on a thread the library made, and under each stack size limit.
#include "script/compiler/native_stack.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <thread>

namespace {

// NativeStackRemaining less what the thread library says is left, taken in
// one frame: only the two calls' own frames lie between them.
long DifferenceFromTheLibrary() {
  pthread_attr_t attr;
  void *low = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return -1;
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  char here;
  const long library = static_cast<long>(reinterpret_cast<uintptr_t>(&here) - reinterpret_cast<uintptr_t>(low));
  return static_cast<long>(NativeStackRemaining()) - library;
}

bool CloseToTheLibrary(long difference) { return difference > -4096 && difference < 4096; }

TEST(NativeStack, TheStackLeftIsTheThreadLibrarysOnEachThread) {
  EXPECT_PRED1(CloseToTheLibrary, DifferenceFromTheLibrary()) << "this test's main thread";
  long onThread = 0;
  std::thread([&] { onThread = DifferenceFromTheLibrary(); }).join();
  EXPECT_PRED1(CloseToTheLibrary, onThread) << "a thread the library made";
}

// The main thread's figure is taken once per process: each limit is checked
// in a process of its own, started afresh under that limit.
TEST(NativeStack, TheMainThreadsStackLeftFollowsTheLimit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct rlimit original {};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &original), 0);
  for (rlim_t limit : {rlim_t(1) << 20, rlim_t(64) << 20, RLIM_INFINITY}) {
    if (original.rlim_max != RLIM_INFINITY && limit > original.rlim_max) continue;
    struct rlimit stack = original;
    stack.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_STACK, &stack), 0);
    EXPECT_EXIT(std::_Exit(CloseToTheLibrary(DifferenceFromTheLibrary()) ? 0 : 1), ::testing::ExitedWithCode(0), "")
        << "limit " << limit;
  }
  setrlimit(RLIMIT_STACK, &original);
}

}  // namespace
