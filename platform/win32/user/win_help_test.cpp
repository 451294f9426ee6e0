// The help engine over a help directory of the test's own: partial keys,
// context numbers and the fixed pages resolve to pages of the directory,
// which the recording viewer receives; index entries that point outside it
// are refused.
#include "platform/win32/user/win_help.h"

#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class WinHelpTest : public ::testing::Test, public DriveMapFixture {
 protected:
  void SetUp() override {
    previous_ = SetHelpViewer(&viewer);
    dir.write("VELMO/index.txt",
              "Date class\tdateclass.html\n"
              "DATE\tdate.html\r\n"
              "#42\tcontext.html\n"
              "escape\t../outside.html\n"
              "absolute\t/etc/hostname\n"
              "gone\tmissing.html\n");
    for (const char *page : {"dateclass.html", "date.html", "context.html", "index.html", "helponhelp.html"})
      dir.write(std::string("VELMO/") + page, "<html></html>");
    dir.write("outside.html", "<html></html>");
    helpFile = WindowsName(dir / "VELMO.HLP");
  }
  void TearDown() override { SetHelpViewer(previous_); }

  // The page a request showed, relative to the help directory; "" when it
  // failed.
  std::string Shown(UINT command, ULONG_PTR data) {
    viewer.requests.clear();
    if (!WinHelpA(nullptr, helpFile.c_str(), command, data)) return "";
    EXPECT_EQ(viewer.requests.size(), 1u);
    const std::string prefix = dir / "VELMO/";
    const std::string &page = viewer.requests.back().page;
    return page.rfind(prefix, 0) == 0 ? page.substr(prefix.size()) : "elsewhere: " + page;
  }
  static ULONG_PTR Key(const char *text) { return reinterpret_cast<ULONG_PTR>(text); }

  TempDir dir;
  std::string helpFile;
  CRecordingHelpViewer viewer;

 private:
  IHelpViewer *previous_ = nullptr;
};

TEST_F(WinHelpTest, RequestsResolveToPagesOfTheHelpDirectory) {
  struct Case {
    UINT command;
    ULONG_PTR data;
    const char *page;
  } cases[] = {
      {HELP_PARTIALKEY, Key("date"), "date.html"},        // an equal key before an earlier prefix
      {HELP_PARTIALKEY, Key("DATE C"), "dateclass.html"},  // a prefix, without regard to case
      {HELP_PARTIALKEY, Key("nothing"), "index.html"},     // no entry: the contents, to search from
      {HELP_PARTIALKEY, Key(""), "index.html"},
      {HELP_CONTEXT, 42, "context.html"},
      {HELP_CONTEXT, 7, ""},
      {HELP_FINDER, 0, "index.html"},
      {HELP_CONTENTS, 0, "index.html"},
      {HELP_HELPONHELP, 0, "helponhelp.html"},
      {HELP_PARTIALKEY, Key("gone"), ""},  // the index names a page that is not there
      {0x4242, 0, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(Shown(c.command, c.data), c.page) << c.command << " " << c.data;
  EXPECT_TRUE(HelpFileExists(helpFile.c_str()));
}

TEST_F(WinHelpTest, IndexEntriesCannotLeaveTheHelpDirectory) {
  EXPECT_EQ(Shown(HELP_PARTIALKEY, Key("escape")), "");
  EXPECT_EQ(Shown(HELP_PARTIALKEY, Key("absolute")), "");
  EXPECT_TRUE(viewer.requests.empty());
}

TEST_F(WinHelpTest, AHelpFileWithoutItsDirectoryShowsNothing) {
  const std::string other = WindowsName(dir / "OTHER.HLP");
  EXPECT_FALSE(HelpFileExists(other.c_str()));
  EXPECT_FALSE(WinHelpA(nullptr, other.c_str(), HELP_FINDER, 0));
  EXPECT_FALSE(HelpFileExists(""));
  EXPECT_TRUE(viewer.requests.empty());
}

}  // namespace
