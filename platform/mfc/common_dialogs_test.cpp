// The colour and font dialogs of the class library: the object is the
// dialog's window while it runs (a derived class sees its controls), the
// custom colours are one program-wide array, and the choices come back
// through the object.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/mfc/color_dialog.h"
#include "platform/mfc/font_dialog.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"

namespace {

class CenteredColorDialog : public CColorDialog {
 public:
  using CColorDialog::CColorDialog;
  BOOL OnInitDialog() override {
    sawRedEdit = GetDlgItem(COLOR_RED) != nullptr;
    return CColorDialog::OnInitDialog();
  }
  bool sawRedEdit = false;
};

TEST(CommonDialogClasses, AColourDialogIsItsWindowAndSharesTheCustomColours) {
  WindowTestSession session;
  COLORREF *custom = CColorDialog::GetSavedCustomColors();
  custom[0] = RGB(1, 1, 1);
  CenteredColorDialog dialog(RGB(0, 0, 200), CC_FULLOPEN);
  session.OnModal([&](HWND window) {
    EXPECT_EQ(window, dialog.m_hWnd);
    SetFocus(GetDlgItem(window, COLOR_GREEN));
    SendDlgItemMessageA(window, COLOR_GREEN, EM_SETSEL, 0, -1);
    session.Type("50");
  });
  session.OnModal([&](HWND) { session.Key('A', {VK_MENU}); });
  session.OnModal([&](HWND) { session.Key(VK_RETURN); });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.sawRedEdit);
  EXPECT_EQ(dialog.GetColor(), RGB(0, 50, 200));
  EXPECT_EQ(CColorDialog::GetSavedCustomColors()[0], RGB(0, 50, 200));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  session.Pump();
}

TEST(CommonDialogClasses, AFontDialogAnswersThroughItsObject) {
  WindowTestSession session;
  LOGFONTA start{};
  std::strcpy(start.lfFaceName, "Times New Roman");
  start.lfHeight = -13;
  start.lfItalic = TRUE;
  CFontDialog dialog(&start, CF_SCREENFONTS | CF_FORCEFONTEXIST);
  session.OnModal([&](HWND window) {
    EXPECT_EQ(window, dialog.m_hWnd);
    session.Key(VK_RETURN);
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_STREQ(dialog.GetFaceName(), "Times New Roman");
  EXPECT_TRUE(dialog.IsItalic());
  EXPECT_FALSE(dialog.IsBold());
  EXPECT_EQ(dialog.GetSize(), 98);  // 13 pixels at 96 dots per inch
  session.Pump();
}

}  // namespace
