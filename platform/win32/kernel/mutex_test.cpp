/*
 * Exercises mutexes through the Win32 calls alone, checking return values together with the last
 * error. Ownership belongs to a thread, so the tests start a second thread, or a helper process,
 * wherever contention or abandonment is needed; a wait by the owning thread would simply succeed.
 * Waits that must fail use a timeout of 0, while several that must succeed use INFINITE, so a lock
 * that is wrongly still held shows up there as a hang.
 */
#include "platform/win32/kernel/mutex.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/wait.h"

namespace {

class MutexTest : public ::testing::Test, public RunDirFixture {};

// Follows the number of takes: creation makes it 1 and the wait 2, so two releases succeed and the
// third fails.
TEST_F(MutexTest, IsTakenAgainByItsOwnerAndReleasedOnlyByIt) {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));  // again, by its owner
  std::thread other([&] {
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  });
  other.join();
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));  // released as often as taken
  // A different thread can take the mutex only if both releases really gave it up.
  std::thread taker([&] {
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(ReleaseMutex(mutex));
  });
  taker.join();
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(MutexTest, NamedMutexesAreSharedAndLiveWhileAHandleIsOpen) {
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "VelmoraTestMutex"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HANDLE first = CreateMutexA(nullptr, TRUE, "VelmoraTestMutex");
  ASSERT_NE(first, nullptr);
  // The failed open above left ERROR_FILE_NOT_FOUND, so this also shows that a successful create
  // resets the last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second = CreateMutexA(nullptr, FALSE, "VelmoraTestMutex");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The "Global\" prefix leads to the same mutex as the bare name.
  HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, "Global\\VelmoraTestMutex");
  ASSERT_NE(opened, nullptr);
  // The lock was taken through the first handle, and the timeout through this one proves that they
  // share it.
  std::thread other([&] { EXPECT_EQ(WaitForSingleObject(opened, 0), static_cast<DWORD>(WAIT_TIMEOUT)); });
  other.join();
  EXPECT_TRUE(ReleaseMutex(second));  // the same mutex through another handle
  // All three handles must be closed before the name is free; one left open would make the create
  // below report ERROR_ALREADY_EXISTS.
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_TRUE(CloseHandle(opened));
  // Gone with its last handle: the next create makes a new one.
  HANDLE again = CreateMutexA(nullptr, FALSE, "VelmoraTestMutex");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(CloseHandle(again));
}

TEST_F(MutexTest, RefusesNamesWithAPathOrTooLong) {
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "a\\b"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // MAX_PATH is 260, so this name has 261 characters.
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, std::string(MAX_PATH + 1, 'm').c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST_F(MutexTest, AThreadThatEndsHoldingItAbandonsIt) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  std::thread holder([&] { EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0)); });
  holder.join();
  // WAIT_ABANDONED still hands over ownership, which is why the release after it must succeed.
  EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(mutex));
  // Abandonment is reported once: after a normal release the next wait is an ordinary one.
  EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST_F(MutexTest, AProcessThatEndsHoldingItDoesNotWedgeTheOthers) {
  // This handle stays open throughout, so the mutex outlives the helper that takes it by name.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "VelmoraHeldMutex");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(RunHelper({"kernel_test_peer", "hold-mutex", "VelmoraHeldMutex"}), 0u);
  EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(mutex));
  // Nobody holds the mutex now, so even a wait of 0 must get it.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

}  // namespace
