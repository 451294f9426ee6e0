// CFileDialog as a derived dialog uses it: its object is the hook dialog,
// it reaches the dialog's controls through its parent, hears the type and
// folder changes and the name check through its overridables, reads the
// dialog while it runs and the name chosen afterwards.
#include "platform/mfc/file_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"

namespace {

// Writes each call it hears into heard as one line of text, so a test can compare the order and
// the contents of the calls with a single vector.
class TableFileDialog : public CFileDialog {
 public:
  using CFileDialog::CFileDialog;
  // The controls are siblings of this object's window, not its children, so they are looked up
  // through the parent. The && chain stops at a null parent before it is used.
  BOOL OnInitDialog() override {
    CWnd *dialog = GetParent();
    reachedControls = dialog && dialog->GetDlgItem(1136) && dialog->GetDlgItem(1137) && dialog->GetDlgItem(1152);
    return CFileDialog::OnInitDialog();
  }
  BOOL OnFileNameOK() override {
    heard.push_back("ok " + std::string(GetPathName()));
    // The first name is refused: the dialog stays open.
    return refuseNext ? (refuseNext = false, TRUE) : FALSE;
  }
  void OnTypeChange() override { heard.push_back("type " + std::to_string(m_ofn.nFilterIndex)); }
  void OnFolderChange() override { heard.push_back("folder " + std::string(GetFolderPath())); }
  void OnLBSelChangedNotify(UINT box, UINT at, UINT code) override {
    heard.push_back("list " + std::to_string(box) + " " + std::to_string(at) + " " + std::to_string(code));
  }

  bool reachedControls = false;
  // Starts true, so the first name check answers TRUE and keeps the dialog open. The comma
  // expression clears it in the same step, and the second check answers FALSE and lets the dialog
  // end.
  bool refuseNext = true;
  std::vector<std::string> heard;
};

class FileDialogClass : public testing::Test {
 protected:
  void SetUp() override {
    dir_.write("a.dbf", "a");
    dir_.write("b.txt", "b");
    dir_.write("sub/c.dbf", "c");
    // Putting the temporary directory behind drive D: gives the tests fixed paths to expect,
    // whatever the directory's real name is.
    SetDriveRoot('D', dir_.path());
    GetCurrentDirectoryA(sizeof startDirectory_, startDirectory_);
  }
  void TearDown() override {
    session_.Pump();
    SetCurrentDirectoryA(startDirectory_);  // a dialog without OFN_NOCHANGEDIR moves it
    ResetDriveMap();
  }
  // Empties the name box before typing, because text left from an earlier name would otherwise mix
  // with the new one. Return then acts as the dialog's default button.
  void TypeName(HWND dialog, const std::string &name) {
    SetDlgItemTextA(dialog, edt1, "");
    SetFocus(GetDlgItem(dialog, edt1));
    session_.Type(name);
    session_.Key(VK_RETURN);
  }

  WindowTestSession session_;
  TempDir dir_;
  char startDirectory_[MAX_PATH] = "";
};

TEST_F(FileDialogClass, TheOverridablesHearTheDialogAndTheNameComesBack) {
  TableFileDialog dialog(TRUE, "dbf", "D:\\*.dbf", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                         "Tables (*.dbf)|*.dbf|All files (*.*)|*.*||");
  // The handlers are registered before DoModal because that call returns only when the dialog has
  // ended. In order they enter the folder sub, pick the second filter, give a name that is refused
  // and give it again.
  session_.OnModal([&](HWND window) {
    EXPECT_EQ(::GetParent(dialog.m_hWnd), window) << "the object is the hook dialog inside the file dialog";
    TypeName(window, "sub");
  });
  // One step down moves the type box from the first filter to the second, which is heard as "type
  // 2" because nFilterIndex counts from 1.
  session_.OnModal([&](HWND window) {
    SetFocus(GetDlgItem(window, cmb1));
    session_.Key(VK_DOWN);
  });
  session_.OnModal([&](HWND window) { TypeName(window, "c"); });  // refused once by the class
  session_.OnModal([&](HWND window) { TypeName(window, "c"); });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.reachedControls);
  // The name "c" has become c.dbf with the default extension given to the constructor. It appears
  // twice because OnFileNameOK records a name before it refuses it.
  EXPECT_EQ(dialog.heard, (std::vector<std::string>{"folder D:\\sub", "type 2", "ok D:\\sub\\c.dbf",
                                                    "ok D:\\sub\\c.dbf"}));
  EXPECT_STREQ(dialog.GetPathName(), "D:\\sub\\c.dbf");
  EXPECT_STREQ(dialog.GetFileName(), "c.dbf");
  EXPECT_STREQ(dialog.GetFileExt(), "dbf");
  EXPECT_STREQ(dialog.GetFileTitle(), "c");
  EXPECT_STREQ(dialog.GetFolderPath(), "D:\\sub");
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  char current[MAX_PATH];
  GetCurrentDirectoryA(sizeof current, current);
  EXPECT_STREQ(current, "D:\\sub") << "without OFN_NOCHANGEDIR the current directory follows the choice";
}

TEST_F(FileDialogClass, CancelLeavesTheNameAsItWas) {
  CFileDialog dialog(FALSE, "txt", "D:\\b.txt", OFN_OVERWRITEPROMPT, "Text (*.txt)|*.txt||");
  session_.OnModal([&](HWND window) {
    EXPECT_STREQ(CString(dialog.GetFileName()), "b.txt");
    session_.Key(VK_ESCAPE);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // A cancelled dialog leaves the extended error at 0; another value would mean that the dialog
  // failed rather than that the user closed it.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

}  // namespace
