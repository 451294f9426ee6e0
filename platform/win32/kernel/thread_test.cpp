/*
 * Exercises the thread calls and the version query. The thread test holds a started thread on a
 * semaphore, reads its exit code while it is still blocked, then releases it and waits on the
 * thread handle before reading the code again. The version test goes through the settings of the
 * family variable and compares the record that GetVersionExA fills in.
 */
#include "platform/win32/kernel/thread.h"

#include <gtest/gtest.h>

#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/process.h"
#include "platform/win32/kernel/semaphore.h"
#include "platform/win32/kernel/version.h"
#include "platform/win32/kernel/wait.h"

namespace {

DWORD WaitThenReturnSeven(LPVOID parameter) {
  WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
  return 7;
}

TEST(Thread, IsSignalledWhenItsFunctionReturnsAndKeepsItsResult) {
  // The count starts at 0, so the thread blocks until ReleaseSemaphore; otherwise the STILL_ACTIVE
  // check would race with the thread's return.
  HANDLE go = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, WaitThenReturnSeven, go, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  ReleaseSemaphore(go, 1, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(CloseHandle(thread));
  CloseHandle(go);
  // Suspended creation is refused before a thread exists, so the null parameter never reaches the
  // thread function.
  EXPECT_EQ(CreateThread(nullptr, 0, WaitThenReturnSeven, nullptr, CREATE_SUSPENDED, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(Version, TheWindowsFamilyComesFromTheEnvironment) {
  struct Case {
    const char *family;
    DWORD platform, build;
  } cases[] = {{nullptr, VER_PLATFORM_WIN32_NT, 1381}, {"NT", VER_PLATFORM_WIN32_NT, 1381},
               {"95", VER_PLATFORM_WIN32_WINDOWS, 950}};
  for (const Case &c : cases) {
    ScopedEnv family("VELMORA_WINDOWS_FAMILY", c.family);
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, c.platform);
    EXPECT_EQ(info.dwMajorVersion, 4u);
    EXPECT_EQ(info.dwBuildNumber, c.build);
  }
  // Zero-initialised, so the size field is 0 and the call has to refuse the record.
  OSVERSIONINFOA unsized = {};
  EXPECT_FALSE(GetVersionExA(&unsized));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
