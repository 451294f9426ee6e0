// The shell's file dialogs: with a display the window layer's dialog runs
// with the types' filters and answers the name chosen; without one the
// answer is Cancel at once, never a wait for a person who cannot see it.
#include "shell/file_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/file_types.h"
#include "foundation/foundation_test_support.h"
#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Runs ShowFileDialog against a scratch directory mapped as drive D, once with no display attached
// and once with one. Where a dialog appears, a handler queued beforehand with OnModal acts as the
// user, because the call does not return until the dialog ends. The display switch and the drive
// map are global state, so TearDown puts both back for the tests that follow.
class ShellFileDialog : public testing::Test {
 protected:
  void SetUp() override {
    dir_.write("people.dbf", "p");
    dir_.write("notes.txt", "n");
    SetDriveRoot('D', dir_.path());
  }
  void TearDown() override {
    SetDisplayAttached(false);
    session_.Pump();
    ResetDriveMap();
  }
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  TempDir dir_;
};

TEST_F(ShellFileDialog, WithoutADisplayTheAnswerIsCancelAtOnce) {
  CFileName name("kept");
  testing::internal::CaptureStderr();
  const int tables[] = {0};
  EXPECT_FALSE(ShowFileDialog(name, "D:\\*.dbf", "Open Table", "*.dbf", kFileDialogOpen, tables, 1));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("\"Open Table\" answered Cancel"), std::string::npos) << log;
  // Cancel must leave the caller's name as it was, so it starts with a value that can be
  // recognised.
  EXPECT_STREQ(name, "kept");
}

TEST_F(ShellFileDialog, WithADisplayTheDialogOffersTheTypesAndAnswersTheName) {
  SetDisplayAttached(true);
  const int tables[] = {0};
  CFileName name;
  session_.OnModal([&](HWND dialog) {
    char type[64] = "";
    GetDlgItemTextA(dialog, cmb1, type, sizeof type);
    EXPECT_STREQ(type, "Koral tables (*.dbf)");
    char caption[64] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Open Table");
    // Emptied first, so that what is typed is the whole name: "people" gains its drive from the
    // starting path and its extension from the default, giving D:\people.dbf.
    SetDlgItemTextA(dialog, edt1, "");
    SetFocus(GetDlgItem(dialog, edt1));
    session_.Type("people");
    session_.Key(VK_RETURN);
  });
  ASSERT_TRUE(ShowFileDialog(name, "D:\\*.dbf", "Open Table", "*.dbf", kFileDialogOpen, tables, 1));
  EXPECT_STREQ(name, "D:\\people.dbf");

  // A save dialog started from blanks takes the default extension.
  session_.OnModal([&](HWND dialog) {
    SetFocus(GetDlgItem(dialog, edt1));
    // Selects the whole text, so the first typed character replaces whatever the field held.
    SendDlgItemMessageA(dialog, edt1, EM_SETSEL, 0, -1);
    session_.Type("D:\\copy");
    session_.Key(VK_RETURN);
  });
  // Blanks over the full length of a name count as no starting name.
  const std::string blanks(CFileName::kMaxLength, ' ');
  // The extension is given here without the star. The name still holds D:\people.dbf from the
  // first dialog, so the check below also shows that it is overwritten.
  ASSERT_TRUE(ShowFileDialog(name, blanks.c_str(), "Save Table", ".dbf", kFileDialogSave, tables, 1));
  EXPECT_STREQ(name, "D:\\copy.dbf");
}

}  // namespace
