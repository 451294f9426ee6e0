// The recent-directory list: an added directory moves to the end, once,
// whatever its case; and it is the list the floors below the controls use
// once installed.
#include "controls/recent_directories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/current_directory.h"
#include "foundation/recent_directory_list.h"
#include "foundation/settings_test_support.h"

namespace {

TEST(RecentDirectories, AnAddedDirectoryMovesToTheEndOnce) {
  AddRecentDirectory("D:\\WORK");
  AddRecentDirectory("C:\\DATA");
  AddRecentDirectory("d:\\work");
  const std::vector<CString> &list = RecentDirectories();
  ASSERT_GE(list.size(), 2u);
  EXPECT_STREQ(list[list.size() - 2], "C:\\DATA");
  EXPECT_STREQ(list.back(), "d:\\work");
  size_t count = 0;
  for (const CString &entry : list) count += entry.CompareNoCase("D:\\WORK") == 0;
  EXPECT_EQ(count, 1u);

  InstallRecentDirectoryList();
  RecentDirectoryList().Add("C:\\DATA");
  EXPECT_STREQ(RecentDirectories().back(), "C:\\DATA");
  SetRecentDirectoryList(nullptr);
}

}  // namespace

namespace {

class RecentDirectoriesFile : public SettingsFileTest {};

// "Current" names a key; the entry read from it is where the run time
// starts, the first entry when the key held nothing usable.
TEST_F(RecentDirectoriesFile, CurrentNamesTheKeyOfTheStartEntry) {
  struct Case {
    const char *keys;
    const char *start;
  } cases[] = {
      {"0=C:\\A\n2=C:\\C\nCurrent=2\n", "C:\\C"},           // "1" empty: the second entry
      {"0=C:\\A\n1=C:\\B\nCurrent=7\n", "C:\\A"},           // beyond the entries read
      {"0=C:\\A\n1=c:\\a\n2=C:\\B\nCurrent=1\n", "C:\\A"},  // a repeat: the entry it repeats
      {"0=C:\\A\n1=C:\\B\nCurrent=-1\n", "C:\\A"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    WriteFile(std::string("[Directories]\n") + c.keys);
    const char *start = LoadRecentDirectories();
    ASSERT_NE(start, nullptr);
    EXPECT_STREQ(start, c.start);
  }
}

TEST_F(RecentDirectoriesFile, TheLastTenAreWrittenWithTheKeyOfTheCurrentDirectory) {
  WriteFile("[Directories]\n");
  LoadRecentDirectories();
  CFileName here;
  GetCurrentDirectoryNoSlash(here);
  for (int i = 0; i < 12; ++i) AddRecentDirectory(("C:\\D" + std::to_string(i)).c_str());
  AddRecentDirectory(here.Text());
  SaveRecentDirectories();
  for (int key = 0; key < 10; ++key) {
    const std::string expected = key < 9 ? "C:\\D" + std::to_string(key + 3) : std::string(here.Text());
    EXPECT_EQ(FileValue("Directories", std::to_string(key).c_str()), expected) << key;
  }
  EXPECT_EQ(FileValue("Directories", "Current"), "9");
  AddRecentDirectory("C:\\ELSEWHERE");
  SaveRecentDirectories();
  EXPECT_EQ(FileValue("Directories", "Current"), "8");
  WriteFile("[Directories]\n0=C:\\ONLY\n5=C:\\KEPT\n");
  LoadRecentDirectories();
  SaveRecentDirectories();
  EXPECT_EQ(FileValue("Directories", "5"), "C:\\KEPT") << "keys beyond the written ones keep their values";
  EXPECT_EQ(FileValue("Directories", "Current"), "-1");
}

}  // namespace
