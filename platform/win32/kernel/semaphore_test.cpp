/*
 * Drives the semaphore calls through their handles: counting within the maximum, handing a unit to
 * a waiting thread, refusing bad counts, and sharing by name with a second process. Waits with a
 * timeout of 0 serve as probes, since each takes one unit or reports at once that none is left.
 * The count is thus checked by draining it.
 */
#include "platform/win32/kernel/semaphore.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/wait.h"

namespace {

class SemaphoreTest : public ::testing::Test, public RunDirFixture {};

TEST_F(SemaphoreTest, CountsWaitsAndReleasesWithinItsMaximum) {
  HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 2, nullptr);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  LONG previous = -1;
  // The count goes from 0 to its maximum of 2, so the next release of 1 has no room and fails.
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(semaphore);
}

TEST_F(SemaphoreTest, AReleaseWakesAWaitingThread) {
  // The pipe worker's hand-over: it waits until the main thread releases.
  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  std::thread waiter([&] { EXPECT_EQ(WaitForSingleObject(semaphore, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0)); });
  // Either order passes: if the release comes first, the unit stays in the count until the waiter
  // takes it.
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
  waiter.join();
  CloseHandle(semaphore);
}

TEST_F(SemaphoreTest, RefusesBadCounts) {
  // Each pair breaks one rule: a maximum of 0, a negative initial count, an initial count above
  // the maximum.
  struct Case {
    LONG initial, maximum;
  } cases[] = {{0, 0}, {-1, 1}, {2, 1}};
  for (const Case &c : cases) {
    EXPECT_EQ(CreateSemaphoreA(nullptr, c.initial, c.maximum, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(semaphore);
}

TEST_F(SemaphoreTest, ANamedSemaphoreIsReleasedFromAnotherProcess) {
  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 5, "VelmoraTestSemaphore");
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(RunHelper({"kernel_test_peer", "release-semaphore", "VelmoraTestSemaphore", "3"}), 0u);
  // Three waits succeed and the fourth times out, so exactly the helper's 3 units arrived.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(semaphore);
}

}  // namespace
