// The colour dialog as a user meets it: a caller's template whose red edit
// changes the colour chosen, custom colours shown from the caller's array
// and written back into it, a cell picked by click and arrows, and the
// dialog's own layout opening fully.
#include "platform/win32/comdlg/color_dialog.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/win32/comdlg/print_dialog.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/dialog_template.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// The program's colour template: the grids, the sample, the three edits
// and the add button, with no "define" button (it is always open).
TemplateBytes ProgramColorTemplate() {
  TemplateBytes t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 250, 150, "Choose Color");
  t.Item(WS_TABSTOP | WS_GROUP, 4, 4, 120, 72, 720, kStaticClass, "");
  t.Item(WS_TABSTOP | WS_GROUP, 4, 82, 120, 24, 721, kStaticClass, "");
  t.Item(0, 130, 4, 50, 40, 709, kStaticClass, "");
  t.Item(0, 130, 52, 30, 8, 0xFFFF, kStaticClass, "&Red:");
  t.Item(WS_BORDER | WS_TABSTOP | WS_GROUP, 164, 50, 30, 12, 706, kEditClass, "");
  t.Item(0, 130, 68, 30, 8, 0xFFFF, kStaticClass, "&Green:");
  t.Item(WS_BORDER | WS_TABSTOP | WS_GROUP, 164, 66, 30, 12, 707, kEditClass, "");
  t.Item(0, 130, 84, 30, 8, 0xFFFF, kStaticClass, "Bl&ue:");
  t.Item(WS_BORDER | WS_TABSTOP | WS_GROUP, 164, 82, 30, 12, 708, kEditClass, "");
  t.Item(WS_TABSTOP | WS_GROUP, 4, 112, 120, 14, 712, kButtonClass, "&Add to Custom Colors");
  t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 140, 130, 50, 14, IDOK, kButtonClass, "OK");
  t.Item(WS_TABSTOP, 196, 130, 50, 14, IDCANCEL, kButtonClass, "Cancel");
  return t;
}

HGLOBAL TemplateBlock(const TemplateBytes &bytes) {
  std::optional<DialogTemplate> parsed = ParseDialogTemplate(bytes.data(), 1u << 16);
  return parsed ? CopyToGlobalMemory(bytes.data(), parsed->itemsEnd) : nullptr;
}

class ColorDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 16; ++i) custom_[i] = RGB(i * 16, 255 - i * 16, 100);
    cc_.lStructSize = sizeof cc_;
    cc_.lpCustColors = custom_;
  }
  void TearDown() override { session_.Pump(); }
  void TypeInto(HWND dialog, int id, const char *text) {
    SetFocus(GetDlgItem(dialog, id));
    SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
    session_.Type(text);
  }

  WindowTestSession session_;
  COLORREF custom_[16];
  CHOOSECOLORA cc_{};
};

// With template 1054's layout: the edits start at the initial colour, typing
// into the red one changes the red of the answer; the colour added goes into
// the caller's custom colours and the next dialog shows it.
TEST_F(ColorDialogTest, TheRedEditChangesTheResultAndCustomColoursRoundTrip) {
  TemplateBytes program = ProgramColorTemplate();
  HGLOBAL block = TemplateBlock(program);
  cc_.hInstance = reinterpret_cast<HWND>(block);
  cc_.Flags = CC_ENABLETEMPLATEHANDLE | CC_RGBINIT | CC_FULLOPEN;
  cc_.rgbResult = RGB(10, 20, 30);
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(GetDlgItemInt(dialog, 706, nullptr, FALSE), 10u);
    EXPECT_EQ(GetDlgItemInt(dialog, 708, nullptr, FALSE), 30u);
    TypeInto(dialog, 706, "200");
  });
  session_.OnModal([&](HWND) { session_.Key('A', {VK_MENU}); });  // add: into custom slot 0
  session_.OnModal([&](HWND) { session_.Key(VK_RETURN); });
  ASSERT_TRUE(ChooseColorA(&cc_));
  EXPECT_EQ(cc_.rgbResult, RGB(200, 20, 30));
  EXPECT_EQ(custom_[0], RGB(200, 20, 30));
  EXPECT_EQ(custom_[1], RGB(16, 239, 100)) << "the other slots stay";

  // The next dialog offers the added colour: the custom grid's first cell,
  // reached by the keyboard, becomes the answer.
  session_.OnModal([&](HWND dialog) {
    SetFocus(GetDlgItem(dialog, 721));
    session_.Key(VK_RIGHT);  // the second cell
    session_.Key(VK_LEFT);   // back to the first
  });
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(GetDlgItemInt(dialog, 706, nullptr, FALSE), 200u);
    session_.Key(VK_RETURN);
  });
  cc_.rgbResult = RGB(0, 0, 0);
  ASSERT_TRUE(ChooseColorA(&cc_));
  EXPECT_EQ(cc_.rgbResult, RGB(200, 20, 30));
  GlobalFree(block);
}

// The dialog's own layout: closed until "Define Custom Colors" opens it;
// Cancel keeps the caller's colour; a click picks a basic colour.
TEST_F(ColorDialogTest, TheOwnLayoutOpensFullyAndAClickPicksAColour) {
  cc_.Flags = CC_RGBINIT;
  cc_.rgbResult = RGB(1, 2, 3);
  LONG closedWidth = 0;
  session_.OnModal([&](HWND dialog) {
    RECT r;
    GetClientRect(dialog, &r);
    closedWidth = r.right;
    session_.Key('D', {VK_MENU});
  });
  session_.OnModal([&](HWND dialog) {
    RECT r;
    GetClientRect(dialog, &r);
    EXPECT_GT(r.right, closedWidth * 3 / 2);
    session_.Key(VK_ESCAPE);
  });
  EXPECT_FALSE(ChooseColorA(&cc_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(cc_.rgbResult, RGB(1, 2, 3));

  cc_.Flags = CC_FULLOPEN;
  COLORREF firstBasic = 0;
  session_.OnModal([&](HWND dialog) {
    HWND grid = GetDlgItem(dialog, 720);
    session_.Click(grid, POINT{4, 4});
  });
  session_.OnModal([&](HWND dialog) {
    firstBasic = RGB(GetDlgItemInt(dialog, 706, nullptr, FALSE), GetDlgItemInt(dialog, 707, nullptr, FALSE),
                     GetDlgItemInt(dialog, 708, nullptr, FALSE));
    session_.Pump();
    std::unique_ptr<Surface> picture = CaptureWindow(dialog);
    ExpectGolden(*picture, "platform/win32/comdlg/testdata/color_dialog.png", {48, 0.005});
    session_.Key(VK_RETURN);
  });
  ASSERT_TRUE(ChooseColorA(&cc_));
  EXPECT_EQ(cc_.rgbResult, firstBasic);
  EXPECT_NE(firstBasic, RGB(0, 0, 0)) << "the first basic colour is a tint, not the start colour";
}

TEST_F(ColorDialogTest, FailuresAndNonInteractiveRuns) {
  CHOOSECOLORA wrong = cc_;
  wrong.lStructSize = 4;
  EXPECT_FALSE(ChooseColorA(&wrong));
  EXPECT_EQ(CommDlgExtendedError(), DWORD{CDERR_STRUCTSIZE});
  CHOOSECOLORA noHook = cc_;
  noHook.Flags = CC_ENABLEHOOK;
  EXPECT_FALSE(ChooseColorA(&noHook));
  EXPECT_EQ(CommDlgExtendedError(), DWORD{CDERR_NOHOOK});
  CHOOSECOLORA noTemplate = cc_;
  noTemplate.Flags = CC_ENABLETEMPLATEHANDLE;
  EXPECT_FALSE(ChooseColorA(&noTemplate));
  EXPECT_EQ(CommDlgExtendedError(), DWORD{CDERR_NOTEMPLATE});
  SetNonInteractiveMode(true);
  EXPECT_FALSE(ChooseColorA(&cc_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  SetNonInteractiveMode(false);
}

}  // namespace
