// The directory-list filler: entries, sub-directories and drives in lower
// case, backup files by the setting, list-box errors and the current
// directory given back.
#include "foundation/directory_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/current_directory.h"
#include "foundation/foundation_test_support.h"
#include "foundation/settings_store.h"

namespace {

// A list box that records what it is given and answers each LB_ADDSTRING
// with the next index, or with an error from a chosen item on.
class RecordingListBox : public IListBoxMessages {
 public:
  explicit RecordingListBox(int failFrom = -1) : failFrom_(failFrom) {}
  LRESULT SendMessage(UINT message, WPARAM, LPARAM lParam) override {
    if (message != LB_ADDSTRING) return LB_ERR;
    if (failFrom_ >= 0 && int(items.size()) >= failFrom_) return LB_ERRSPACE;
    items.push_back(reinterpret_cast<const char *>(lParam));
    return LRESULT(items.size() - 1);
  }
  std::string Joined() const {
    std::string text;
    for (const std::string &item : items) text += item + ";";
    return text;
  }
  std::vector<std::string> items;

 private:
  int failFrom_;
};

class DirectoryListTest : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    tmp.write("d/WORK/Report.TXT", "r");
    tmp.write("d/WORK/Backup of Report.TXT", "b");
    tmp.write("d/WORK/Sub Dir/x.txt", "x");
    tmp.write("e/x", "e");
    SetDriveRoot('E', tmp / "e");
    SetDriveRoot('F', tmp / "empty");  // a drive whose root cannot be searched
    std::string ini = tmp.write("VELMO.INI", "");
    SetProfileFileName(WindowsName(ini).c_str());
    SetDesktopShowBackupFiles(0);
  }
  void TearDown() override {
    SetProfileFileName("");
    VolumeFixture::TearDown();
  }
  ScopedResourceLibrary resources;
};

TEST_F(DirectoryListTest, FilesInLowerCaseWithoutBackups) {
  RecordingListBox box;
  EXPECT_EQ(FillDirectoryList(box, 0, "*.*"), 1);
  EXPECT_EQ(box.Joined(), "a.js;report.txt;");
  SetDesktopShowBackupFiles(1);
  RecordingListBox all;
  EXPECT_EQ(FillDirectoryList(all, 0, "*.TXT"), 1);
  EXPECT_EQ(all.Joined(), "backup of report.txt;report.txt;");
}

TEST_F(DirectoryListTest, DirectoriesInBracketsThenTheDrives) {
  RecordingListBox box;
  EXPECT_EQ(FillDirectoryList(box, 0x4010, "*.*"), 5);
  EXPECT_EQ(box.Joined(), "[.];[..];[sub dir];[-c-];[-d-];[-e-];");
  RecordingListBox exclusive;
  FillDirectoryList(exclusive, 0x8010, "*.*");
  EXPECT_EQ(exclusive.Joined(), "[..];[sub dir];");
}

TEST_F(DirectoryListTest, APatternsDirectoryIsListedAndLeftAgain) {
  RecordingListBox box;
  FillDirectoryList(box, 0x80, "D:\\WORK\\Sub Dir\\*.*");
  EXPECT_EQ(box.Joined(), "x.txt;");
  CFileName current;
  GetCurrentDirectoryNoSlash(current);
  EXPECT_STREQ(current, "D:\\WORK");
  RecordingListBox other;
  FillDirectoryList(other, 0x80, (c + "\\e\\*").c_str());
  EXPECT_EQ(other.Joined(), "x;");
  GetCurrentDirectoryNoSlash(current);
  EXPECT_STREQ(current, "D:\\WORK");  // the other volume's directory is left too
  RecordingListBox none;
  EXPECT_EQ(FillDirectoryList(none, 0x80, "D:\\missing\\*.*"), 0);
  EXPECT_TRUE(none.items.empty());
}

TEST_F(DirectoryListTest, AListBoxErrorEndsTheListing) {
  RecordingListBox box(1);
  EXPECT_EQ(FillDirectoryList(box, 0x4010, "*.*"), LB_ERRSPACE);
  EXPECT_EQ(box.Joined(), "[.];");
}

TEST(SettingsStore, IntegersFromTheSettingsFile) {
  TempDir tmp;
  std::string ini = tmp.write("VELMO.INI", "[S]\nplain=42\nminus=-7\ntext=12abc\nnone=abc\nempty=\n");
  SetProfileFileName(WindowsName(ini).c_str());
  struct Case {
    const char *key;
    int value;
  } cases[] = {{"plain", 42}, {"minus", -7}, {"text", 12}, {"none", 0}, {"empty", 0}, {"missing", 99}};
  for (const auto &c : cases) EXPECT_EQ(ReadIntSetting("S", c.key, 99), c.value) << c.key;
  WriteIntSetting("S", "written", -3);
  EXPECT_EQ(ReadIntSetting("S", "written", 0), -3);
  EXPECT_NE(TempDir::read(ini).find("written=-3"), std::string::npos);
  SetProfileFileName("");
  EXPECT_EQ(ReadIntSetting("S", "plain", 5), 5);  // no settings file
}

}  // namespace
