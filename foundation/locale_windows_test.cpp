// The locale's window wrappers under a DOS language driver: dialog-item
// texts converted on their way in and out, and tabbed text drawn in OEM and
// ANSI fonts from ANSI and OEM texts.
#include "foundation/locale_windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/language_library.h"
#include "foundation/locale.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/gdi_test_support.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_text.h"

namespace {

class LocaleWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ZL_InitClient(1, 1, 1), 0);
    std::unique_ptr<CLocale> locale;
    ASSERT_EQ(CLocale::NewLocale(locale, "KR437US"), 0);  // native text is OEM
    SetCurrentLocale(std::move(locale));
  }
  void TearDown() override {
    SetCurrentLocale(std::make_unique<CLocale>());
    ZL_Exit();
  }

  WindowTestSession session_;
};

TEST_F(LocaleWindowsTest, DialogItemTextsGoAsAnsiAndComeBackNative) {
  HWND dialog = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD, 0, 0, 150, 20, dialog, reinterpret_cast<HMENU>(100), nullptr,
                              nullptr);
  HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD, 0, 30, 150, 60, dialog, reinterpret_cast<HMENU>(101),
                              nullptr, nullptr);
  ASSERT_TRUE(edit && list);

  SendDlgItemMessageNative(dialog, 100, WM_SETTEXT, 0, "Caf\x82");
  char shown[32] = {0};
  GetWindowTextA(edit, shown, sizeof shown);
  EXPECT_STREQ(shown, "Caf\xE9") << "the control holds ANSI";
  char back[32] = {0};
  EXPECT_EQ(SendDlgItemMessageToNative(dialog, 100, WM_GETTEXT, sizeof back, back), 4);
  EXPECT_STREQ(back, "Caf\x82");

  SendDlgItemMessageNative(dialog, 101, LB_ADDSTRING, 0, "\x8E" "rger");
  char item[32] = {0};
  EXPECT_EQ(SendDlgItemMessageToNative(dialog, 101, LB_GETTEXT, 0, item), 5);
  EXPECT_STREQ(item, "\x8E" "rger");
  char untouched[] = "\xE9";
  EXPECT_EQ(SendDlgItemMessageToNative(dialog, 101, LB_GETTEXT, 7, untouched), LB_ERR);
  EXPECT_STREQ(untouched, "\xE9") << "no answer, nothing converted";
  DestroyWindow(dialog);
}

// The text as the wrapper draws it against raw bytes drawn as they stand.
std::string Drawn(BYTE charset, const std::string &text, bool wrapped, bool textIsAnsi) {
  Canvas canvas(60, 16);
  HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, charset, 0, 0, 0, 0, "Courier New");
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  if (wrapped)
    TabbedTextOutCharsetAware(canvas.dc(), 0, 0, text.c_str(), static_cast<int>(text.size()), 0, nullptr, 0,
                              textIsAnsi);
  else
    TabbedTextOut(canvas.dc(), 0, 0, text.c_str(), static_cast<int>(text.size()), 0, nullptr, 0);
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
  return canvas.Art();
}

TEST_F(LocaleWindowsTest, TabbedTextIsConvertedToTheSetOfTheSelectedFont) {
  const std::string ansi = "caf\xE9";
  const std::string oem = "caf\x82";
  ASSERT_NE(Drawn(OEM_CHARSET, ansi, false, true), Drawn(OEM_CHARSET, oem, false, true))
      << "the two byte values draw differently in an OEM font";
  const struct {
    BYTE charset;
    const std::string &text;
    bool textIsAnsi;
    const std::string &drawnAs;
  } cases[] = {
      {OEM_CHARSET, ansi, true, oem},     // ANSI text in an OEM font: to OEM
      {OEM_CHARSET, oem, false, oem},     // OEM text in an OEM font: as it is
      {ANSI_CHARSET, oem, false, ansi},   // OEM text in a Western font: to ANSI
      {ANSI_CHARSET, ansi, true, ansi},   // ANSI text in a Western font: as it is
      {SYMBOL_CHARSET, oem, false, oem},  // symbols are never converted
  };
  for (const auto &c : cases)
    EXPECT_EQ(Drawn(c.charset, c.text, true, c.textIsAnsi), Drawn(c.charset, c.drawnAs, false, c.textIsAnsi))
        << "charset " << int(c.charset) << " text " << c.text;
}

}  // namespace
