// Server paths cut out of message texts: the application folder in either
// spelling and case, other drive paths down to their names, and texts that
// only look like paths left as they are.
#include "server/page_paths.h"

#include <gtest/gtest.h>

#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/platform/temp_dir.h"

namespace {

TEST(PagePathsTest, AMessageNamesFilesBelowTheApplicationFolderOnly) {
  TempDir app;
  const std::string drive = WindowsName(app.path());
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"File not found: " + drive + "\\nosuch.jfm", "File not found: nosuch.jfm"},
      {"File not found: " + drive + "\\sub\\deep.jfm, line 3", "File not found: sub\\deep.jfm, line 3"},
      {"In " + app.path() + "/orders.jfm", "In orders.jfm"},
      {"Case: " + std::string(drive).replace(0, 1, 1, static_cast<char>(std::tolower(drive[0]))) + "\\A.JFM",
       "Case: A.JFM"},
      // Outside the folder only the name is told.
      {"Cannot open C:\\srv\\velmora\\bin\\pass_dbf.jfm (locked)", "Cannot open pass_dbf.jfm (locked)"},
      {"\"D:/data/cust.dbf\" is busy", "\"cust.dbf\" is busy"},
      // Dates, ratios and words with colons are no paths.
      {"Invalid date: 02/30/2023", "Invalid date: 02/30/2023"},
      {"Key ABC:\\x and 3:4", "Key ABC:\\x and 3:4"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(WithoutServerPaths(c.text, drive), c.shown) << c.text;
  EXPECT_EQ(WithoutServerPaths("In " + drive + "\\a.jfm", ""), "In a.jfm") << "no folder: names only";
}

}  // namespace
