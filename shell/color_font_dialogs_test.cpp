// The program's colour and font dialogs as the property builders use them:
// the custom colours survive a cancelled dialog and the next run, and the
// font dialog shows its colour controls only for a caller with a colour and
// answers whole points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/foundation_test_support.h"
#include "foundation/runtime_host.h"
#include "platform/win32/user/win_help.h"
#include "foundation/settings_test_support.h"
#include "platform/win32/comdlg/color_dialog.h"
#include "platform/win32/comdlg/font_dialog.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_text.h"
#include "shell/color_dialog.h"
#include "shell/custom_colors.h"
#include "shell/font_dialog.h"
#include "platform/win32/user/window_procedure.h"

namespace {

class ColorFontDialogTest : public SettingsFileTest {
 protected:
  // Messages still queued are handled here, while the session and the resources exist; both
  // members are destroyed only after TearDown.
  void TearDown() override { session_.Pump(); }
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
};

// An empty text gives no parts, and a comma at the very end adds no empty part: "1,2," gives "1"
// and "2".
std::vector<std::string> SplitAtCommas(const std::string &text) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, ',');) parts.push_back(part);
  return parts;
}

TEST_F(ColorFontDialogTest, ACustomColourAddedAndCancelledIsKeptForTheNextRun) {
  // All entries start out white, so the single added colour stands out from the fifteen untouched
  // ones.
  std::fill(std::begin(CustomColors()), std::end(CustomColors()), 0xFFFFFF);
  {
    // The block ends the dialog's life before the file is read, because the colours are saved by
    // the destructor and not by DoModal.
    COrvikColorDialog dialog(0, CC_FULLOPEN);
    session_.OnModal([&](HWND window) {
      SetFocus(GetDlgItem(window, COLOR_GREEN));
      // Selecting the whole text makes the typed 50 replace the green value instead of joining it.
      SendDlgItemMessageA(window, COLOR_GREEN, EM_SETSEL, 0, -1);
      session_.Type("50");
    });
    // Alt+A is the key of the button that adds the mixed colour to the custom ones; the Esc that
    // follows cancels the dialog.
    session_.OnModal([&](HWND) { session_.Key('A', {VK_MENU}); });
    session_.OnModal([&](HWND) { session_.Key(VK_ESCAPE); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetHelpId(), 404u);
  }
  const std::vector<std::string> stored = SplitAtCommas(FileValue("CustomColors", "Colors"));
  ASSERT_EQ(stored.size(), 16u) << FileValue("CustomColors", "Colors");
  // Starting from black with green set to 50, the stored number is 50 * 256 = 12800, as red takes
  // the lowest byte.
  EXPECT_EQ(stored[0], std::to_string(RGB(0, 50, 0)));
  // 16777215 is 0xFFFFFF, the white filled in at the start.
  for (size_t i = 1; i < stored.size(); ++i) EXPECT_EQ(stored[i], "16777215") << i;

  // The next run reads them back, and its dialog shows them.
  std::fill(std::begin(CustomColors()), std::end(CustomColors()), 0);
  // The array was zeroed just before, so the values checked below can only have come from the
  // file.
  WriteFile("[CustomColors]\nColors=" + FileValue("CustomColors", "Colors") + "\n");
  ReadCustomColors();
  EXPECT_EQ(CustomColors()[0], RGB(0, 50, 0));
  EXPECT_EQ(CustomColors()[15], 0xFFFFFFu);
  EXPECT_EQ(CColorDialog::GetSavedCustomColors()[0], RGB(0, 50, 0)) << "the one array every colour dialog shows";
}

TEST_F(ColorFontDialogTest, TheFontDialogShowsItsColourOnlyForACallerWithOneAndAnswersWholePoints) {
  struct Case {
    bool withColor;
    const char *size;
    int points;
  } cases[] = {{false, "10.5", 10}, {true, "12", 12}};
  for (const Case &c : cases) {
    LOGFONTA font{};
    std::strcpy(font.lfFaceName, "Arial");
    COLORREF color = RGB(255, 0, 0);
    int points = -1;
    // The flag starts as the opposite of the expected answer, so the check below fails if the
    // callback never ran.
    bool colorShown = !c.withColor, helpShown = false;
    std::string title;
    session_.OnModal([&](HWND dialog) {
      colorShown = IsWindowVisible(GetDlgItem(dialog, kFontColorBox)) && IsWindowVisible(GetDlgItem(dialog, kFontColorLabel));
      helpShown = IsWindowVisible(GetDlgItem(dialog, 1038));
      char text[64] = "";
      GetWindowTextA(dialog, text, sizeof text);
      title = text;
      // The first case types 10.5 and expects 10: the fraction is dropped from the answer.
      SetDlgItemTextA(dialog, kFontSizeBox, c.size);
      SetFocus(GetDlgItem(dialog, kFontFaceBox));
      session_.Key(VK_RETURN);
    });
    ASSERT_TRUE(ShowFontDialog(font, "Label Font", points, c.withColor ? &color : nullptr, nullptr, false));
    EXPECT_EQ(colorShown, c.withColor);
    EXPECT_TRUE(helpShown);
    EXPECT_EQ(title, "Label Font");
    EXPECT_EQ(points, c.points) << c.size;
    EXPECT_STREQ(font.lfFaceName, "Arial");
    if (c.withColor) EXPECT_EQ(color, RGB(255, 0, 0)) << "the colour it started with";
  }
}

class FontHelpHost : public DefaultRuntimeHost {
 public:
  // Any command other than a context topic is recorded as 0, so a wrong kind of call still shows
  // in the list.
  void ShowHelp(UINT command, ULONG_PTR data) override { topics.push_back(command == HELP_CONTEXT ? data : 0); }
  std::vector<ULONG_PTR> topics;
};

TEST_F(ColorFontDialogTest, TheFontDialogsHelpOpensItsTopic) {
  FontHelpHost host;
  IRuntimeHost *previous = SetRuntimeHost(&host);
  LOGFONTA font{};
  int points = 0;
  session_.OnModal([&](HWND dialog) {
    // The click is sent, not posted, so it has been handled before Esc closes the dialog.
    SendMessageA(GetDlgItem(dialog, 1038), BM_CLICK, 0, 0);
    session_.Key(VK_ESCAPE);
  });
  ShowFontDialog(font, nullptr, points, nullptr, nullptr, true);
  // The host is a local object, so the previous one must be back before the test returns.
  SetRuntimeHost(previous);
  EXPECT_EQ(host.topics, std::vector<ULONG_PTR>{339});
}

// Cancel leaves the caller's values untouched.
TEST_F(ColorFontDialogTest, ACancelledFontDialogChangesNothing) {
  LOGFONTA font{};
  std::strcpy(font.lfFaceName, "Arial");
  // Seven points and the odd colour are values the dialog would hardly produce itself, so a stray
  // write would show.
  int points = 7;
  COLORREF color = RGB(1, 2, 3);
  session_.OnModal([&](HWND) { session_.Key(VK_ESCAPE); });
  EXPECT_FALSE(ShowFontDialog(font, nullptr, points, &color, nullptr, false));
  EXPECT_EQ(points, 7);
  EXPECT_EQ(color, RGB(1, 2, 3));
  EXPECT_STREQ(font.lfFaceName, "Arial");
}

}  // namespace
