// The recent-directory list: an added directory moves to the end, once,
// whatever its case; and it is the list the floors below the controls use
// once installed.
#include "controls/recent_directories.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/recent_directory_list.h"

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
