// The common dialogs with the templates a program keeps in its resource
// library (testdata/common_dialogs.vrc), used the way the program's own
// dialog classes use them: the file dialog's child template 2050 whose
// object reaches the dialog's controls and puts a list of its own in place
// of the file list; the print templates 1022 and 1023 whose setup object
// comes from AttachOnSetup and whose orientation comes back as the driver
// took it; the colour template 1054 whose red edit changes the answer.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/mfc/color_dialog.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/print_dialog.h"
#include "platform/win32/comctl/list_view.h"
#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

class ProgramTemplates : public testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryA("VRCCDLG");
    ASSERT_NE(library_, nullptr);
    dir_.write("cust.dbf", "c");
    dir_.write("report.txt", "r");
    SetDriveRoot('D', dir_.path());
    std::ofstream(dir_.path() + "/win.ini")
        << "[windows]\ndevice=Office PDF,PDF,FILE:\n[devices]\nOffice PDF=PDF,FILE:\n"
           "[Office PDF,FILE:]\nResolution=100\nPapers=1,9\n";
  }
  void TearDown() override {
    session_.Pump();
    ResetDriveMap();
    FreeLibrary(library_);
  }

  HMODULE library_ = nullptr;
  TempDir dir_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", dir_.path().c_str()};
  WindowTestSession session_;
};

// A file dialog with the databases' child template: the object finds 1136,
// 1137, 1152 and the system list view through its parent, puts its table
// list (216) in the list's place, and hears the type change.
class DatabaseFileDialog : public CFileDialog {
 public:
  DatabaseFileDialog(HMODULE library)
      : CFileDialog(TRUE, nullptr, "D:\\", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR,
                    "Koral tables (*.dbf)|*.dbf|All files (*.*)|*.*||") {
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
    m_ofn.hInstance = library;
    m_ofn.lpTemplateName = MAKEINTRESOURCEA(2050);
  }
  BOOL OnInitDialog() override {
    CWnd *dialog = GetParent();
    HWND view = FindWindowExA(*dialog, nullptr, "SHELLDLL_DefView", nullptr);
    HWND files = FindWindowExA(view, nullptr, "SysListView32", nullptr);
    found = dialog->GetDlgItem(1136) && dialog->GetDlgItem(1137) && dialog->GetDlgItem(1152) && files &&
            GetDlgItem(2025);
    RECT at;
    ::GetWindowRect(view, &at);
    POINT corner{at.left, at.top};
    ::ScreenToClient(*dialog, &corner);
    ::ShowWindow(view, SW_HIDE);
    tables = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_LIST | LVS_SINGLESEL,
                             corner.x, corner.y, at.right - at.left, at.bottom - at.top, *dialog,
                             reinterpret_cast<HMENU>(UINT_PTR(216)), nullptr, nullptr);
    return CFileDialog::OnInitDialog();
  }
  void OnTypeChange() override { ++typeChanges; }
  bool found = false;
  HWND tables = nullptr;
  int typeChanges = 0;
};

TEST_F(ProgramTemplates, TheFileDialogsChildTemplateReachesTheDialogAndReplacesTheList) {
  DatabaseFileDialog dialog(library_);
  session_.OnModal([&](HWND window) {
    EXPECT_TRUE(IsWindowVisible(dialog.tables));
    EXPECT_EQ(::GetDlgItem(window, 216), dialog.tables);
    SetFocus(::GetDlgItem(window, 1136));
    session_.Key(VK_DOWN);
  });
  session_.OnModal([&](HWND window) {
    SetFocus(::GetDlgItem(window, 1152));
    SendMessageA(::GetDlgItem(window, 1152), EM_SETSEL, 0, -1);
    session_.Type("report.txt");
    session_.Key(VK_RETURN);
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.found);
  EXPECT_EQ(dialog.typeChanges, 1);
  EXPECT_STREQ(dialog.GetPathName(), "D:\\report.txt");
}

// The program's print dialog over 1022 and 1023: Setup opens 1023 with the
// object AttachOnSetup makes; landscape chosen there is in the device mode.
class WindowPrintDialog : public CPrintDialog {
 public:
  WindowPrintDialog(HMODULE library) : CPrintDialog(FALSE, PD_USEDEVMODECOPIES | PD_NOSELECTION) {
    m_pd.Flags |= PD_ENABLEPRINTTEMPLATE | PD_ENABLESETUPTEMPLATE;
    m_pd.hInstance = library;
    m_pd.lpPrintTemplateName = MAKEINTRESOURCEA(1022);
    m_pd.lpSetupTemplateName = MAKEINTRESOURCEA(1023);
  }
  explicit WindowPrintDialog(PRINTDLGA &pd) : CPrintDialog(pd) {}
  CPrintDialog *AttachOnSetup() override {
    ++setups;
    return new WindowPrintDialog(m_pd);
  }
  void OnOK() override {
    if (GetDlgItem(1058)) option = ::IsDlgButtonChecked(m_hWnd, 1058) == BST_CHECKED;
    CPrintDialog::OnOK();
  }
  int setups = 0;
  bool option = false;
};

TEST_F(ProgramTemplates, ThePrintTemplatesGiveBackTheOrientationTheDriverChose) {
  WindowPrintDialog dialog(library_);
  session_.OnModal([&](HWND window) {
    char caption[64];
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Print Window");
    session_.Key('S', {VK_MENU});
  });
  session_.OnModal([&](HWND setup) {
    char caption[64];
    GetWindowTextA(setup, caption, sizeof caption);
    EXPECT_STREQ(caption, "Printer Setup");
    session_.Key('A', {VK_MENU});
    session_.Key(VK_RETURN);
  });
  session_.OnModal([&](HWND) { session_.Key('K', {VK_MENU}); });
  session_.OnModal([&](HWND) { session_.Key(VK_RETURN); });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.setups, 1);
  EXPECT_TRUE(dialog.option);
  DEVMODEA *mode = dialog.GetDevMode();
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dialog.GetDeviceName(), CString("Office PDF"));
}

// The colour dialog over 1054: the red edit changes the answer, and the
// colour added stays among the program's custom colours for the next one.
TEST_F(ProgramTemplates, TheColourTemplatesRedEditChangesTheAnswer) {
  CColorDialog dialog(RGB(10, 20, 30), CC_FULLOPEN);
  dialog.m_cc.Flags |= CC_ENABLETEMPLATE;
  dialog.m_cc.hInstance = reinterpret_cast<HWND>(library_);
  dialog.m_cc.lpTemplateName = MAKEINTRESOURCEA(1054);
  session_.OnModal([&](HWND window) {
    SetFocus(::GetDlgItem(window, 706));
    SendMessageA(::GetDlgItem(window, 706), EM_SETSEL, 0, -1);
    session_.Type("250");
  });
  session_.OnModal([&](HWND) { session_.Key('A', {VK_MENU}); });
  session_.OnModal([&](HWND) { session_.Key(VK_RETURN); });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetColor(), RGB(250, 20, 30));
  EXPECT_EQ(CColorDialog::GetSavedCustomColors()[0], RGB(250, 20, 30));
}

}  // namespace
