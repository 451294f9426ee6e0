// The file finder's attribute masks and walk over a fixture directory, and
// the file-system routines built on it.
#include "foundation/find_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/file_system.h"
#include "foundation/foundation_test_support.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"

namespace {

// D:\ holds a normal file, a hidden file (a leading dot), a directory and a
// file with a long name.
class FinderTest : public VolumeFixture {
 protected:
  // The base fixture must run first, since it roots D: at the folder "d" and makes D:\WORK
  // current. It also writes WORK/A.JS, which is why the directory search below expects WORK beside
  // sub.
  void SetUp() override {
    VolumeFixture::SetUp();
    tmp.write("d/plain.txt", "p");
    tmp.write("d/.hidden", "h");
    tmp.write("d/sub/inner.txt", "i");
    tmp.write("d/A Long File Name.text", "l");
  }

  // The names a search finds, in order.
  static std::string Found(const char *pattern, DWORD mask) {
    CFindFile finder;
    std::string names;
    // FindFirst and FindNext give 0 while an entry is found, so the loop ends at the first nonzero
    // result. Each name gets its own ";", so a search without a match leaves an empty string.
    for (int r = finder.FindFirst(pattern, mask); r == 0; r = finder.FindNext()) names += std::string(finder.FileName()) + ";";
    return names;
  }
};

// The masks are sums of attribute bits: 130 is 0x80 + 0x02, normal and hidden, and 0x90 is 0x80 +
// 0x10, normal and directory. A name without wildcards is filtered too, so D:\sub is not found
// with 0x80. The expected "sub;WORK;" also fixes an order that ignores case, and only the
// subdirectory lists "." and "..".
TEST_F(FinderTest, AttributeMasksChooseTheEntries) {
  struct Case {
    const char *pattern;
    DWORD mask;
    const char *names;
  } cases[] = {
      {"D:\\*.*", 0x80, "A Long File Name.text;plain.txt;"},        // normal files only
      {"D:\\*.*", 130, ".hidden;A Long File Name.text;plain.txt;"},  // and hidden ones
      {"D:\\*.*", 0x10, "sub;WORK;"},                                 // directories
      {"D:\\.hidden", 0x80, ""},
      {"D:\\.hidden", 130, ".hidden;"},
      {"D:\\sub", 0x80, ""},
      {"D:\\sub\\*", 0x10, ".;..;"},
      {"D:\\sub\\*", 0x90, ".;..;inner.txt;"},
      {"D:\\nothing*", 0xFF, ""},
      {"Q:\\*", 0xFF, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(Found(c.pattern, c.mask), c.names) << c.pattern << " " << c.mask;
}

TEST_F(FinderTest, AFailedOrFinishedSearchIsClosed) {
  CFindFile finder;
  EXPECT_EQ(finder.FindNext(), 1);  // no search open
  ASSERT_EQ(finder.FindFirst("D:\\plain.txt", 0x80), 0);
  EXPECT_EQ(finder.FindNext(), 1);
  EXPECT_EQ(finder.FindNext(), 1);
  // The file exists but is no directory, so the mask alone makes this search fail. The FindNext
  // after it shows that a failed search leaves nothing open to continue.
  EXPECT_EQ(finder.FindFirst("D:\\plain.txt", 0x10), 1);
  EXPECT_EQ(finder.FindNext(), 1);
  // A new search replaces an open one.
  ASSERT_EQ(finder.FindFirst("D:\\*.txt", 0x80), 0);
  ASSERT_EQ(finder.FindFirst("D:\\sub\\*.txt", 0x80), 0);
  EXPECT_STREQ(finder.FileName(), "inner.txt");
  EXPECT_EQ(finder.FindNext(), 1);
}

TEST_F(FinderTest, EntryTimesAsLocalDosAndSystemTimes) {
  // In a TZ value the sign counts westward from UTC, so -9 means nine hours ahead.
  ScopedEnv zone("TZ", "JST-9");  // nine hours ahead of UTC
  // The third field is the day of the week, so this is 3 February 2001, 04:05:06 UTC.
  SYSTEMTIME written = {2001, 2, 0, 3, 4, 5, 6, 0};
  FILETIME time;
  ASSERT_TRUE(SystemTimeToFileTime(&written, &time));
  HANDLE file = CreateFileA("D:\\plain.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Only the last-write time is set; the null arguments leave the creation and access times alone.
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);

  CFindFile finder;
  ASSERT_EQ(finder.FindFirst("D:\\plain.txt", 0x80), 0);
  WORD date = 0, dosTime = 0;
  EXPECT_EQ(finder.GetDosDateTime(&date, &dosTime), 0);
  // A DOS date counts years from 1980, so 2001 is stored as 21, above four bits of month and five
  // of day.
  EXPECT_EQ(date, (21 << 9) | (2 << 5) | 3);
  // 04:05:06 UTC is 13:05:06 local time. DOS times hold seconds in steps of two, so 6 is stored as
  // 3.
  EXPECT_EQ(dosTime, (13 << 11) | (5 << 5) | 3);
  SYSTEMTIME local = {};
  ASSERT_TRUE(FileTimeToLocalSystemTime(finder, &local));
  EXPECT_EQ(local.wYear, 2001);
  EXPECT_EQ(local.wHour, 13);
  EXPECT_EQ(local.wSecond, 6);
}

TEST_F(FinderTest, ShortNamesOfFoundFiles) {
  char buffer[MAX_PATH];
  // The alternate name comes back alone, without "D:\", while the cases below give back the whole
  // name they were passed.
  EXPECT_STREQ(GetShortFileName(buffer, "D:\\A Long File Name.text", sizeof buffer), "ALONGF~1.TEX");
  EXPECT_STREQ(GetShortFileName(buffer, "D:\\plain.txt", sizeof buffer), "D:\\plain.txt");  // no alternate name
  EXPECT_STREQ(GetShortFileName(buffer, "D:\\missing name.txt", sizeof buffer), "D:\\missing name.txt");
  char small[6];
  // Six bytes hold five characters and the terminating null, so the returned name is cut.
  EXPECT_STREQ(GetShortFileName(small, "D:\\missing", sizeof small), "D:\\mi");
}

TEST_F(FinderTest, DirectoriesAndFilesAreMadeAndRemoved) {
  EXPECT_EQ(CreateDirectoryPath("D:\\made"), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(CreateDirectoryPath("D:\\made"), DWORD(ERROR_ALREADY_EXISTS));
  // D:\no does not exist, and only the last component of a path is made, so the call fails.
  EXPECT_EQ(CreateDirectoryPath("D:\\no\\such"), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(RemoveFile("D:\\plain.txt"), 0);
  EXPECT_EQ(RemoveFile("D:\\plain.txt"), -1);
}

TEST_F(FinderTest, FullPathsOfRelativeNames) {
  char buffer[MAX_PATH];
  // The byte above 0x7F must pass through unchanged while "x\.." is removed.
  EXPECT_STREQ(FullPathNative(buffer, "x\\..\\caf\xE9.txt", sizeof buffer), "D:\\WORK\\caf\xE9.txt");
  // The path needs 13 characters and a null. The size passed, 10, decides the result, not the real
  // size of the buffer.
  EXPECT_EQ(FullPathNative(buffer, "a.txt", 10), nullptr);  // "D:\WORK\a.txt" does not fit
}

TEST_F(FinderTest, LongNamesFollowTheVolumesComponentLength) {
  DWORD maximum = 0;
  EXPECT_TRUE(IsLongNameVolume("D:\\x", &maximum));
  EXPECT_EQ(maximum, 255u);
  // Twelve is the length of an 8.3 name: eight characters, the dot and three more. A volume with
  // this limit does not count as one with long names.
  ASSERT_TRUE(SetVolumeMaxComponentLength("D:", 12));
  EXPECT_FALSE(IsLongNameVolume("D:\\x", &maximum));
  EXPECT_EQ(maximum, 12u);
  EXPECT_FALSE(IsLongNameVolume("x", &maximum));  // the default volume, D:
  EXPECT_FALSE(IsLongNameVolume(nullptr, &maximum));  // the current directory's volume, D:
  EXPECT_TRUE(IsLongNameVolume("C:\\", &maximum));
  EXPECT_FALSE(IsLongNameVolume("Q:\\", &maximum));  // a volume that cannot be asked
  // After a query that fails the maximum reads 12, the 8.3 length.
  EXPECT_EQ(maximum, 12u);
}

}  // namespace
