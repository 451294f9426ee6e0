// The font dialog as a user meets it: started from a font, a size typed with
// a tenth, the faces of the face map offered, a face that does not exist
// refused, the effects and colour taken, and the colour controls hidden
// without CF_EFFECTS.
#include "platform/win32/comdlg/font_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

class FontDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(font_.lfFaceName, "Arial");
    font_.lfHeight = -16;  // 12 points at 96 dots per inch
    font_.lfWeight = FW_BOLD;
    cf_.lStructSize = sizeof cf_;
    cf_.lpLogFont = &font_;
    cf_.Flags = CF_BOTH | CF_INITTOLOGFONTSTRUCT | CF_FORCEFONTEXIST | CF_NOSCRIPTSEL;
  }
  void TearDown() override { session_.Pump(); }
  // Replaces the text of a simple combo's edit by typing.
  void TypeInto(HWND dialog, int id, const char *text) {
    HWND box = GetDlgItem(dialog, id);
    HWND edit = FindWindowExA(box, nullptr, "Edit", nullptr);
    SetFocus(edit ? edit : box);
    SendMessageA(edit ? edit : box, EM_SETSEL, 0, -1);
    session_.Type(text);
  }
  // The longest text among a message box's controls: its message.
  static std::string Told(HWND box) {
    std::string text;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char buffer[256] = "";
      GetWindowTextA(c, buffer, sizeof buffer);
      if (std::string(buffer).size() > text.size()) text = buffer;
    }
    return text;
  }
  std::string TextOf(HWND dialog, int id) {
    char text[64] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }

  WindowTestSession session_;
  LOGFONTA font_{};
  CHOOSEFONTA cf_{};
};

// The dialog starts from the caller's font; "10.5" comes back as 105 tenths
// and the height at the screen's resolution.
TEST_F(FontDialogTest, StartsFromTheFontAndAnswersTheSizeInTenths) {
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(TextOf(dialog, kFontFaceBox), "Arial");
    EXPECT_EQ(TextOf(dialog, kFontStyleBox), "Bold");
    EXPECT_EQ(TextOf(dialog, kFontSizeBox), "12");
    EXPECT_GE(SendDlgItemMessageA(dialog, kFontFaceBox, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>("Courier New")),
              0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kFontColorBox))) << "no effects asked for";
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kFontColorLabel)));
    TypeInto(dialog, kFontSizeBox, "10.5");
  });
  session_.OnModal([&](HWND) { session_.Key(VK_RETURN); });
  ASSERT_TRUE(ChooseFontA(&cf_));
  EXPECT_EQ(cf_.iPointSize, 105);
  EXPECT_EQ(font_.lfHeight, -14);
  EXPECT_EQ(font_.lfWeight, FW_BOLD);
  EXPECT_STREQ(font_.lfFaceName, "Arial");
  EXPECT_EQ(cf_.nFontType & (BOLD_FONTTYPE | SCREEN_FONTTYPE), BOLD_FONTTYPE | SCREEN_FONTTYPE);
}

// A face not offered and a size that is no number are refused with the
// dialog's message; the caller's font stays as it was on Cancel.
TEST_F(FontDialogTest, UnknownFacesAndBadSizesAreRefused) {
  std::string toldFace, toldSize;
  session_.OnModal([&](HWND dialog) { TypeInto(dialog, kFontFaceBox, "Nosuch Face"); });
  session_.OnModal([&](HWND) { session_.Key(VK_RETURN); });
  session_.OnModal([&](HWND box) {
    toldFace = Told(box);
    session_.Key(VK_RETURN);
  });
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(GetDlgCtrlID(GetParent(GetFocus())), kFontFaceBox) << "back to the face";
    TypeInto(dialog, kFontFaceBox, "courier new");
  });
  session_.OnModal([&](HWND dialog) { TypeInto(dialog, kFontSizeBox, "big"); });
  session_.OnModal([&](HWND) { session_.Key(VK_RETURN); });
  session_.OnModal([&](HWND box) {
    toldSize = Told(box);
    session_.Key(VK_RETURN);
  });
  session_.OnModal([&](HWND) { session_.Key(VK_ESCAPE); });
  EXPECT_FALSE(ChooseFontA(&cf_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_NE(toldFace.find("no font with that name"), std::string::npos) << toldFace;
  EXPECT_NE(toldSize.find("must be a number"), std::string::npos) << toldSize;
  EXPECT_STREQ(font_.lfFaceName, "Arial");
  EXPECT_EQ(font_.lfHeight, -16);
}

// With CF_EFFECTS: underline and the colour chosen by the keyboard come back.
TEST_F(FontDialogTest, EffectsAndColourComeBack) {
  cf_.Flags |= CF_EFFECTS;
  cf_.rgbColors = RGB(0, 0, 0);
  session_.OnModal([&](HWND dialog) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kFontColorBox)));
    session_.Key('U', {VK_MENU});
  });
  session_.OnModal([&](HWND dialog) {
    SetFocus(GetDlgItem(dialog, kFontColorBox));
    session_.Key(VK_DOWN);  // Black to Maroon
  });
  session_.OnModal([&](HWND dialog) {
    session_.Pump();
    std::unique_ptr<Surface> picture = CaptureWindow(dialog);
    ExpectGolden(*picture, "platform/win32/comdlg/testdata/font_dialog.png", {48, 0.005});
    session_.Key(VK_RETURN);
  });
  ASSERT_TRUE(ChooseFontA(&cf_));
  EXPECT_TRUE(font_.lfUnderline);
  EXPECT_EQ(cf_.rgbColors, RGB(128, 0, 0));
}

TEST_F(FontDialogTest, FailuresAndNonInteractiveRuns) {
  CHOOSEFONTA noFont = cf_;
  noFont.lpLogFont = nullptr;
  EXPECT_FALSE(ChooseFontA(&noFont));
  EXPECT_EQ(CommDlgExtendedError(), DWORD{CDERR_INITIALIZATION});
  CHOOSEFONTA limits = cf_;
  limits.Flags |= CF_LIMITSIZE;
  limits.nSizeMin = 20, limits.nSizeMax = 10;
  EXPECT_FALSE(ChooseFontA(&limits));
  EXPECT_EQ(CommDlgExtendedError(), DWORD{CFERR_MAXLESSTHANMIN});
  SetNonInteractiveMode(true);
  EXPECT_FALSE(ChooseFontA(&cf_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  SetNonInteractiveMode(false);
}

}  // namespace
