/*
 * Checks that views of a section share memory, that a section lasts exactly as long as something
 * holds it, and that bad requests fail with the right error. Sections are made and opened by name,
 * mapped, and then read or written through plain pointers. Two tests bring in a helper process, to
 * show that the memory is shared between processes and that a killed holder leaves nothing behind.
 * The last error is read directly after the call it belongs to.
 */
#include "platform/win32/kernel/file_mapping.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/semaphore.h"
#include "platform/win32/kernel/wait.h"

namespace {

class FileMappingTest : public ::testing::Test, public RunDirFixture {};

TEST_F(FileMappingTest, ViewsOfOneSectionShareTheirBytes) {
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, 200000, "Shared");
  ASSERT_NE(section, nullptr);
  HANDLE opened = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "Shared");
  ASSERT_NE(opened, nullptr);
  // A length of 0 maps the whole section, so a[65536] and b[0] are the same byte.
  auto *a = static_cast<char *>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
  auto *b = static_cast<char *>(MapViewOfFile(opened, FILE_MAP_READ, 0, 65536, 4));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a[199999], 0);  // a new section is zero-filled
  memcpy(a + 65536, "view", 4);
  EXPECT_EQ(std::string(b, 4), "view");
  // A view keeps the section after its handles are closed.
  EXPECT_TRUE(CloseHandle(section));
  EXPECT_TRUE(CloseHandle(opened));
  memcpy(a + 65536, "kept", 4);
  EXPECT_EQ(std::string(b, 4), "kept");
  EXPECT_TRUE(UnmapViewOfFile(a));
  EXPECT_TRUE(UnmapViewOfFile(b));
  // The first unmapping removed the table entry, so the same address is no longer known.
  EXPECT_FALSE(UnmapViewOfFile(b));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  // With the last view gone, so is the section.
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "Shared"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileMappingTest, ASecondCreateOpensTheSectionWithItsOwnSize) {
  HANDLE first = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, "Sized");
  // Asks for 1048576 bytes but gets the existing section of 65536, so the view of 65537 bytes
  // below is one byte too long.
  HANDLE second = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1 << 20, "Sized");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(MapViewOfFile(second, FILE_MAP_READ, 0, 0, 65537), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(first);
  CloseHandle(second);
}

TEST_F(FileMappingTest, RefusesWhatItCannotMap) {
  // Without a name, and two steps of 65536 long, so that an aligned offset can fall inside the
  // section or exactly at its end.
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 131072, nullptr);
  ASSERT_NE(section, nullptr);
  // In order: an offset off the 65536 step, an offset equal to the size, one byte more than the
  // 65536 left, and write access.
  struct Case {
    DWORD access, offset;
    SIZE_T bytes;
    DWORD error;
  } cases[] = {
      {FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
      {FILE_MAP_READ, 131072, 0, ERROR_ACCESS_DENIED},
      {FILE_MAP_READ, 65536, 65537, ERROR_ACCESS_DENIED},
      {FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},  // the section is read-only
  };
  for (const Case &c : cases) {
    EXPECT_EQ(MapViewOfFile(section, c.access, 0, c.offset, c.bytes), nullptr) << c.offset;
    EXPECT_EQ(GetLastError(), c.error) << c.offset;
  }
  CloseHandle(section);
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FileMappingTest, AnotherProcessWritesIntoTheSection) {
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, "Tessaly Velmora Server");
  auto *view = static_cast<char *>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The view is mapped before the helper runs, so its text must show up in memory this process
  // already has.
  EXPECT_EQ(RunHelper({"kernel_test_peer", "write-section", "Tessaly Velmora Server", "from the peer"}), 0u);
  EXPECT_STREQ(view, "from the peer");
  UnmapViewOfFile(view);
  CloseHandle(section);
}

TEST_F(FileMappingTest, ASectionLeftByAKilledProcessIsMadeNew) {
  // The count starts at 0, so the wait below blocks until the peer signals that it is ready.
  HANDLE ready = CreateSemaphoreA(nullptr, 0, 1, "PeerReady");
  PROCESS_INFORMATION peer = StartHelper({"kernel_test_peer", "fill-section-and-wait", "Left", "PeerReady"});
  ASSERT_EQ(WaitForSingleObject(ready, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  // ERROR_ALREADY_EXISTS shows that the peer really holds the section. The handle is closed at
  // once, or this process would keep the section alive after the peer is gone.
  HANDLE open = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, "Left");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(open);
  EndHelper(peer, true);
  HANDLE fresh = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, "Left");
  // The call must also clear the last error when the section is new, since ERROR_ALREADY_EXISTS is
  // the only sign that tells the two outcomes apart.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  auto *view = static_cast<char *>(MapViewOfFile(fresh, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // A zero byte shows that the peer's content was not carried over.
  EXPECT_EQ(view[0], 0);
  UnmapViewOfFile(view);
  CloseHandle(fresh);
  CloseHandle(ready);
}

TEST_F(FileMappingTest, RealFilesAreNotMapped) {
  // The value 4 need not be an open handle: anything but INVALID_HANDLE_VALUE is turned down
  // before it is looked up.
  EXPECT_EQ(CreateFileMappingA(reinterpret_cast<HANDLE>(4), nullptr, PAGE_READWRITE, 0, 10, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

}  // namespace
