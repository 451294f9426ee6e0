// The directory-list filler: entries, sub-directories and drives in lower
// case, backup files by the setting, list-box errors and the current
// directory given back.
#include "foundation/directory_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/current_directory.h"
#include "foundation/foundation_test_support.h"
#include "foundation/setting_keys.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"

namespace {

// D:\WORK holds two files, one of them a backup, and a sub-directory; E: is a
// drive with a file, F: one whose root is missing. The list box is a window
// that keeps what LB_ADDSTRING gives it and answers with the new index, or
// with LB_ERRSPACE from a chosen item on. The settings file is the
// application object's profile.
class DirectoryListTest : public VolumeFixture {
 protected:
  CWinApp app;

  void SetUp() override {
    VolumeFixture::SetUp();
    tmp.write("d/WORK/Report.TXT", "r");
    tmp.write("d/WORK/Backup of Report.TXT", "b");
    tmp.write("d/WORK/Sub Dir/x.txt", "x");
    tmp.write("e/x", "e");
    SetDriveRoot('E', tmp / "e");
    SetDriveRoot('F', tmp / "empty");
    std::string ini = tmp.write("VELMO.INI", "");
    SetProfileFileName(WindowsName(ini).c_str());
    SetDesktopShowBackupFiles(0);
    recorder.SetHandler([this](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
      if (message != LB_ADDSTRING) return std::nullopt;
      if (failFrom >= 0 && int(items.size()) >= failFrom) return LB_ERRSPACE;
      items.push_back(reinterpret_cast<const char *>(lParam));
      return LRESULT(items.size() - 1);
    });
    listBox = CreateWindowExA(0, listBoxClass.name(), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(listBox, nullptr);
  }
  void TearDown() override {
    DestroyWindow(listBox);
    SetProfileFileName("");
    VolumeFixture::TearDown();
  }

  // Fills the list box afresh; the texts it was given, each followed by ";".
  std::string List(DWORD flags, const std::string &pattern, LRESULT *result = nullptr) {
    items.clear();
    LRESULT answer = FillDirectoryList(listBox, flags, pattern.c_str());
    if (result) *result = answer;
    std::string text;
    for (const std::string &item : items) text += item + ";";
    return text;
  }

  ScopedResourceLibrary resources;
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass listBoxClass{"DirectoryListBox", MessageRecorder::Procedure};
  HWND listBox = nullptr;
  std::vector<std::string> items;
  int failFrom = -1;
};

TEST_F(DirectoryListTest, FilesInLowerCaseWithoutBackups) {
  LRESULT result = 0;
  EXPECT_EQ(List(0, "*.*", &result), "a.js;report.txt;");
  EXPECT_EQ(result, 1);
  SetDesktopShowBackupFiles(1);
  EXPECT_EQ(List(0, "*.TXT"), "backup of report.txt;report.txt;");
}

TEST_F(DirectoryListTest, DirectoriesInBracketsThenTheDrives) {
  LRESULT result = 0;
  EXPECT_EQ(List(0x4010, "*.*", &result), "[.];[..];[sub dir];[-c-];[-d-];[-e-];");
  EXPECT_EQ(result, 5);
  EXPECT_EQ(List(0x8010, "*.*"), "[..];[sub dir];");
}

TEST_F(DirectoryListTest, APatternsDirectoryIsListedAndLeftAgain) {
  CFileName current;
  EXPECT_EQ(List(0x80, "D:\\WORK\\Sub Dir\\*.*"), "x.txt;");
  GetCurrentDirectoryNoSlash(current);
  EXPECT_STREQ(current, "D:\\WORK");
  EXPECT_EQ(List(0x80, c + "\\e\\*"), "x;");
  GetCurrentDirectoryNoSlash(current);
  EXPECT_STREQ(current, "D:\\WORK");  // the other volume's directory is left too
  LRESULT result = -5;
  EXPECT_EQ(List(0x80, "D:\\missing\\*.*", &result), "");
  EXPECT_EQ(result, 0);
}

TEST_F(DirectoryListTest, AListBoxErrorEndsTheListing) {
  failFrom = 1;
  LRESULT result = 0;
  EXPECT_EQ(List(0x4010, "*.*", &result), "[.];");
  EXPECT_EQ(result, LB_ERRSPACE);
}

TEST(SettingsStore, IntegersFromTheSettingsFile) {
  CWinApp app;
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
