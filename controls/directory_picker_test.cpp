// The directory picker started at a fixture directory: its caption and
// title are the program's, the start directory is chosen as it stands, and
// Cancel gives an empty result.
#include "controls/directory_picker.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/foundation_test_support.h"
#include "platform/win32/comdlg/folder_browser.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_text.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Opens the directory picker at D:\data\sub, a folder the fixture makes below a temporary root
// mapped as drive D. A driver queued with OnModal before each PickDirectory call checks the texts
// and ends the browser with a key. Return must give the start directory back unchanged, and Escape
// must give false with an empty string.
class DirectoryPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("data/sub/t.dbf", "");
    SetDriveRoot('D', dir_.path());
  }
  void TearDown() override {
    // Pending window messages are handled before the drive map goes back to its default.
    session_.Pump();
    ResetDriveMap();
  }
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  TempDir dir_;
};

TEST_F(DirectoryPickerTest, TheStartDirectoryComesBackInWindowsForm) {
  struct Case {
    BYTE key;
    bool chosen;
    const char *result;
  } cases[] = {{VK_RETURN, true, "D:\\data\\sub"}, {VK_ESCAPE, false, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.result);
    // Queued first, because PickDirectory does not return until the browser is closed.
    session_.OnModal([&](HWND browser) {
      char text[64] = {};
      GetWindowTextA(browser, text, sizeof text);
      EXPECT_STREQ(text, "Choose Directory");
      GetWindowTextA(GetDlgItem(browser, kBrowserTitle), text, sizeof text);
      EXPECT_STREQ(text, "Select a directory:");
      session_.Key(c.key);
    });
    std::string directory = "D:\\data\\sub";
    EXPECT_EQ(PickDirectory(directory, nullptr), c.chosen);
    EXPECT_EQ(directory, c.result);
  }
}

}  // namespace
