// Pictures of every standard control in the classic look, gathered in one
// dialog as a program's dialog template lays them out: buttons of each
// kind, labels, edits, a list box with more items than it shows, and each
// kind of combo box, closed and with its list dropped. A person compares
// these pictures with the classic desktop; the behaviours behind them are
// tested beside each control.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

enum PictureItem : WORD {
  kGroup = 100, kDisabledPush, kCheck, kThreeState, kRadioOne, kRadioTwo, kNameLabel, kNameEdit, kDimLabel,
  kNotes, kRule, kItems, kSimpleCombo, kDropDown, kDropList, kListLabel, kComboLabel
};

// The screen as the user sees it around the windows: each window's picture
// laid on the desktop colour where it stands, in the order given (later
// ones on top).
std::unique_ptr<Surface> PictureOfScreen(const std::vector<HWND> &windows) {
  RECT all{};
  for (HWND hwnd : windows) {
    RECT r;
    GetWindowRect(hwnd, &r);
    UnionRect(&all, &all, &r);
  }
  auto screen = std::make_unique<Surface>(int(all.right - all.left), int(all.bottom - all.top), SurfaceFormat::Rgb32);
  const uint32_t desktop = screen->PixelOf(GetSysColor(COLOR_DESKTOP));
  for (int y = 0; y < screen->height(); ++y)
    for (int x = 0; x < screen->width(); ++x) screen->Set(x, y, desktop);
  for (HWND hwnd : windows) {
    RECT r;
    GetWindowRect(hwnd, &r);
    std::unique_ptr<Surface> picture = CaptureWindow(hwnd);
    for (int y = 0; y < picture->height(); ++y)
      for (int x = 0; x < picture->width(); ++x)
        screen->Set(int(r.left - all.left) + x, int(r.top - all.top) + y, picture->Get(x, y));
  }
  return screen;
}

class ControlPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    TemplateBytes bytes(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK, 0, 0, 298, 196,
                        "Standard controls");
    bytes.Item(BS_GROUPBOX, 7, 4, 94, 112, kGroup, kButtonClass, "Buttons")
        .Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 14, 16, 50, 14, IDOK, kButtonClass, "OK")
        .Item(BS_PUSHBUTTON | WS_DISABLED | WS_TABSTOP, 14, 34, 50, 14, kDisabledPush, kButtonClass, "&Disabled")
        .Item(BS_AUTOCHECKBOX | WS_TABSTOP, 14, 54, 80, 10, kCheck, kButtonClass, "&Check box")
        .Item(BS_AUTO3STATE | WS_TABSTOP, 14, 68, 80, 10, kThreeState, kButtonClass, "&Third state")
        .Item(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 84, 80, 10, kRadioOne, kButtonClass, "Radio &one")
        .Item(BS_AUTORADIOBUTTON, 14, 98, 80, 10, kRadioTwo, kButtonClass, "Radio t&wo")
        .Item(SS_LEFT | WS_GROUP, 108, 6, 80, 8, kNameLabel, kStaticClass, "&Name:")
        .Item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 108, 16, 84, 12, kNameEdit, kEditClass, "Customer")
        .Item(SS_LEFT | WS_DISABLED, 108, 32, 84, 8, kDimLabel, kStaticClass, "Disabled label")
        .Item(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 108, 44, 84, 50, kNotes, kEditClass,
              "")
        .Item(SS_ETCHEDHORZ, 108, 104, 84, 2, kRule, kStaticClass, "")
        .Item(SS_LEFT, 200, 6, 90, 8, kListLabel, kStaticClass, "&Tables:")
        .Item(LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 200, 16, 90, 78, kItems, kListBoxClass, "")
        .Item(SS_LEFT, 7, 122, 90, 8, kComboLabel, kStaticClass, "&Combo boxes:")
        .Item(CBS_SIMPLE | WS_VSCROLL | WS_TABSTOP, 7, 132, 94, 56, kSimpleCombo, kComboBoxClass, "")
        .Item(CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 108, 132, 84, 80, kDropDown, kComboBoxClass, "")
        .Item(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 200, 132, 90, 80, kDropList, kComboBoxClass, "")
        .Item(BS_PUSHBUTTON | WS_TABSTOP, 240, 174, 50, 14, IDCANCEL, kButtonClass, "Cancel");
    dialog_ = CreateDialogIndirectParamA(nullptr, bytes.data(), nullptr, nullptr, 0);
    ASSERT_NE(dialog_, nullptr);
    SetWindowPos(dialog_, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendDlgItemMessageA(dialog_, kCheck, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessageA(dialog_, kThreeState, BM_SETCHECK, BST_INDETERMINATE, 0);
    SendDlgItemMessageA(dialog_, kRadioOne, BM_SETCHECK, BST_CHECKED, 0);
    SetDlgItemTextA(dialog_, kNotes, "Orders placed this month, by region and by product line.\r\nSecond line");
    for (int k = 1; k <= 20; ++k)
      SendDlgItemMessageA(dialog_, kItems, LB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(("TABLE" + std::to_string(k) + ".DBF").c_str()));
    SendDlgItemMessageA(dialog_, kItems, LB_SETCURSEL, 2, 0);
    const char *kinds[] = {"Koral", "Paradox", "SQL", "ASCII", "Delimited", "Fixed", "Memo", "Binary", "OLE", "Other"};
    for (WORD combo : {kSimpleCombo, kDropDown, kDropList}) {
      for (const char *kind : kinds) SendDlgItemMessageA(dialog_, combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
      SendDlgItemMessageA(dialog_, combo, CB_SETCURSEL, 1, 0);
    }
    ShowWindow(dialog_, SW_SHOW);
    session_.Pump();
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    session_.Pump();
  }

  WindowTestSession session_;
  HWND dialog_ = nullptr;
};

TEST_F(ControlPictures, EveryStandardControlInOneDialog) {
  // The bars belong where the look shows them: on the list, never on a
  // combo box itself.
  EXPECT_TRUE(GetWindowLongPtrA(GetDlgItem(dialog_, kItems), GWL_STYLE) & WS_VSCROLL);
  for (WORD combo : {kSimpleCombo, kDropDown, kDropList})
    EXPECT_FALSE(GetWindowLongPtrA(GetDlgItem(dialog_, combo), GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL)) << combo;
  ExpectGolden(*PictureOfScreen({dialog_}), "platform/win32/user/testdata/dialog_standard_controls.png", {48, 0.005});
}

TEST_F(ControlPictures, EachDroppingComboBoxWithItsListDown) {
  const struct {
    WORD combo;
    const char *golden;
  } kinds[] = {{kDropDown, "platform/win32/user/testdata/dialog_drop_down_dropped.png"},
               {kDropList, "platform/win32/user/testdata/dialog_drop_list_dropped.png"}};
  for (const auto &kind : kinds) {
    HWND combo = GetDlgItem(dialog_, kind.combo);
    SetFocus(combo);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    session_.Pump();
    HWND list = GetCapture();
    ASSERT_NE(list, nullptr) << kind.golden;
    RECT comboRect, listRect;
    GetWindowRect(combo, &comboRect);
    GetWindowRect(list, &listRect);
    EXPECT_EQ(listRect.top, comboRect.bottom);  // the list hangs under the face
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
    ExpectGolden(*PictureOfScreen({dialog_, list}), kind.golden, {48, 0.005});
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    session_.Pump();
  }
}

}  // namespace
