// The folder browser as the directory picker uses it: started at a fixture
// folder by its callback, which also sets the caption; a folder chosen with
// the keyboard comes back as a Windows-form path; Cancel gives nothing.
#include "platform/win32/comdlg/folder_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/comctl/tree_view.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Drives the real dialog with key presses against a temporary directory mapped as drive D. The
// steps are handed to the session before SHBrowseForFolderA is called, because that call does not
// return until the dialog has closed. StartAt plays the caller's callback and records in Heard
// each path it is told of, which the first test then compares with the keys pressed.
struct Heard {
  std::vector<std::string> selections;
  std::string start;
};

int CALLBACK StartAt(HWND browser, UINT message, LPARAM lParam, LPARAM data) {
  auto *heard = reinterpret_cast<Heard *>(data);
  if (message == BFFM_INITIALIZED) {
    SetWindowTextA(browser, "Choose a Folder");
    // TRUE marks the parameter as a path string. The message is handled before SendMessageA
    // returns, so StartAt is entered again with BFFM_SELCHANGED while still inside this call.
    SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(heard->start.c_str()));
  } else if (message == BFFM_SELCHANGED) {
    char path[MAX_PATH];
    // The path is stored as a string because the browser frees the item list as soon as the
    // callback returns.
    if (SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) heard->selections.push_back(path);
  }
  return 0;
}

class FolderBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    // Only the folders show up in the tree; the files are there to bring their folders into being.
    dir_.write("apps/forms/a.jfm", "");
    dir_.write("apps/reports/r.jrp", "");
    dir_.write("data/t.dbf", "");
    SetDriveRoot('D', dir_.path());
    bi_.pszDisplayName = name_;
    bi_.lpszTitle = "Where are the forms?";
    bi_.ulFlags = BIF_RETURNONLYFSDIRS;
    bi_.lpfn = StartAt;
    bi_.lParam = reinterpret_cast<LPARAM>(&heard_);
    heard_.start = "D:\\apps";
  }
  void TearDown() override {
    session_.Pump();
    // The drive mapping outlives the fixture object, so it is undone for the tests that follow.
    ResetDriveMap();
  }

  WindowTestSession session_;
  TempDir dir_;
  char name_[MAX_PATH] = "";
  BROWSEINFOA bi_{};
  Heard heard_;
};

TEST_F(FolderBrowserTest, TheFolderChosenByKeyboardComesBackFromTheStartFolder) {
  session_.OnModal([&](HWND browser) {
    char caption[64];
    GetWindowTextA(browser, caption, sizeof caption);
    EXPECT_STREQ(caption, "Choose a Folder");
    EXPECT_EQ(GetFocus(), GetDlgItem(browser, kBrowserTree));
    // The callback has already selected D:\apps, so the right arrow opens it and its subfolders
    // are read at this point.
    session_.Key(VK_RIGHT);  // open apps
  });
  session_.OnModal([&](HWND browser) {
    session_.Key(VK_DOWN);  // apps\forms
    session_.Key(VK_DOWN);  // apps\reports
    session_.Pump();
    (void)browser;
  });
  session_.OnModal([&](HWND browser) {
    std::unique_ptr<Surface> picture = CaptureWindow(browser);
    ExpectGolden(*picture, "platform/win32/comdlg/testdata/folder_browser.png", {48, 0.005});
    // Return presses the default button, OK, with D:\apps\reports selected.
    session_.Key(VK_RETURN);
  });
  LPITEMIDLIST chosen = SHBrowseForFolderA(&bi_);
  ASSERT_NE(chosen, nullptr);
  char path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListA(chosen, path));
  EXPECT_STREQ(path, "D:\\apps\\reports");
  EXPECT_STREQ(name_, "reports");
  ILFree(chosen);
  // One for the start folder and one for each press of the down arrow: apps, forms, reports.
  ASSERT_GE(heard_.selections.size(), 3u);
  EXPECT_EQ(heard_.selections.front(), "D:\\apps");
  EXPECT_EQ(heard_.selections.back(), "D:\\apps\\reports");
}

TEST_F(FolderBrowserTest, CancelAndNonInteractiveRunsGiveNothing) {
  session_.OnModal([&](HWND) { session_.Key(VK_ESCAPE); });
  EXPECT_EQ(SHBrowseForFolderA(&bi_), nullptr);
  SetNonInteractiveMode(true);
  // No step is queued for this call, as non-interactive mode must answer before a dialog opens.
  EXPECT_EQ(SHBrowseForFolderA(&bi_), nullptr);
  // The mode is not part of the fixture, so it is switched back by hand.
  SetNonInteractiveMode(false);
  char path[MAX_PATH];
  // A null list is refused before the buffer is touched, so `path` needs no initial value.
  EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
}

}  // namespace
