/*
 * Checks that a last error set on one thread stays invisible to another, and that a sample of
 * errno values gives the expected Windows codes.
 */
#include "platform/win32/kernel/last_error.h"

#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts as neither expected code, so the check fails unless the other thread really stored its
  // value.
  DWORD seenByOther = 12345;
  std::thread([&] { seenByOther = GetLastError(); }).join();
  EXPECT_EQ(seenByOther, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(LastError, MapsErrnoToWindowsNumbers) {
  struct Case { int err; DWORD win32; } cases[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND}, {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED}, {EEXIST, ERROR_FILE_EXISTS},
    {ENOSPC, ERROR_DISK_FULL}, {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EBADF, ERROR_INVALID_HANDLE}, {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
  };
  for (const Case &c : cases) EXPECT_EQ(Win32ErrorFromErrno(c.err), c.win32) << c.err;
}
