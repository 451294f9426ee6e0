// Key labels parsed into key values, with their errors, and the display
// texts made from the resource library's key names.
#include "script/vm/key_names.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/resource_library.h"
#include "platform/win32/kernel/module.h"
#include "foundation/runtime_error.h"
#include "script/vm/key_codes.h"
#include "tests/support/runtime_error_capture.h"

namespace {

// In the table below, 0 marks a label that must raise error 323 and must give 0 when quiet.
constexpr uint32_t kInvalid = 0;

// A primary key with no alternate.
constexpr uint32_t Only(uint32_t primary) { return 0xFFFF0000 | primary; }
// The arguments come in the order primary, alternate, but the alternate lands in the high word:
// Pair(0x353, 0x025) is 0x00250353.
constexpr uint32_t Pair(uint32_t primary, uint32_t alternate) { return alternate << 16 | primary; }

// Each label is parsed twice, once with errors raised and once quietly. Rows that go through the
// key scan, such as ";" giving 0xBA, expect a US keyboard layout.
TEST(KeyNames, LabelsGiveKeyValuesWithTheirAlternates) {
  struct Case {
    const char *label;
    bool allowAlt;
    uint32_t key;
  } cases[] = {
      // One character, through the key scan of the upper-cased label.
      {"a", false, Only(0x141)}, {"1", false, Only(0x031)}, {";", false, Only(0x0BA)},
      {"\xE9", false, Only(0x30C9)},  // é, upper-cased to É, which no key types
      // Function keys.
      {"F2", false, Only(0x071)}, {"f10", false, Only(0x079)}, {"F01", false, Only(0x070)},
      {"SHIFT-F10", false, Only(0x179)}, {"Shift+F1", false, Only(0x170)},
      {"CTRL-F10", false, Only(0x279)}, {"ALT-F4", true, Only(0x473)},
      // Ctrl: digits, letters with the navigation key of the same movement.
      {"CTRL-S", false, Pair(0x353, 0x025)}, {"ctrl+s", false, Pair(0x353, 0x025)},
      {"CTRL-A", false, Pair(0x341, 0x225)}, {"CTRL-E", false, Pair(0x345, 0x026)},
      {"CTRL-M", false, Pair(0x34D, 0x00D)}, {"CTRL-F", false, Only(0x346)}, {"CTRL-5", false, Only(0x235)},
      {"CTRL-LEFTARROW", false, Pair(0x225, 0x341)}, {"CTRL-RIGHTARROW", false, Only(0x227)},
      {"CTRL-PGDN", false, Only(0x222)}, {"CTRL-BACKSPACE", false, Only(0x208)}, {"CTRL+TAB", false, Only(0x209)},
      // Shift with navigation keys.
      {"SHIFT-TAB", false, Only(0x109)}, {"SHIFT-UP", false, Only(0x126)}, {"SHIFT+DNARROW", false, Only(0x128)},
      {"SHIFT-LEFTARROW", false, Only(0x125)}, {"SHIFT-PGUP", false, Only(0x121)},
      // Alt, only where allowed.
      {"ALT-X", true, Only(0x558)}, {"alt+x", true, Only(0x558)}, {"ALT-7", true, Only(0x437)},
      {"ALT-SPACEBAR", true, Only(0x420)}, {"ALT-MINUS", true, Only(0x4BD)}, {"ALT--", true, Only(0x4BD)},
      {"ALT-;", true, Only(0x4BA)}, {"ALT-\xE9", true, Only(0x34C9)},
      {"ALT-X", false, kInvalid}, {"ALT-F11", true, kInvalid}, {"ALT-FOO", true, kInvalid},
      // The named keys.
      {"SPACEBAR", false, Only(0x020)}, {"LeftArrow", false, Pair(0x025, 0x353)}, {"PGDN", false, Pair(0x022, 0x343)},
      {"BACKTAB", false, Only(0x109)}, {"ESC", false, Only(0x01B)}, {"ENTER", false, Pair(0x00D, 0x34D)},
      {"DN", false, Pair(0x028, 0x358)}, {"BACK", false, Only(0x008)},
      // Not keys.
      {"F11", false, kInvalid}, {"F0", false, kInvalid}, {"F", false, Only(0x146)}, {"F100", false, kInvalid},
      {"CTRL-;", false, kInvalid}, {"CTRL-UPARROW", false, kInvalid}, {"SHIFT-X", false, kInvalid},
      {"ALT-", true, kInvalid}, {"CTRL", false, kInvalid}, {"", false, kInvalid}, {"LEFT ARROW", false, kInvalid},
      {"LEFTARROWLEFTARROWLEFTARROW", false, kInvalid},
  };
  for (const Case &c : cases) {
    // No row expects 1, so for a valid label a first call that assigns nothing fails the
    // comparison.
    uint32_t key = 1;
    // RaisedError gives the number of the error raised inside the lambda, or 0 if none was, so one
    // loop can check valid and invalid labels alike.
    int error = RaisedError([&] { key = ParseKeyName(c.label, c.allowAlt, false); });
    // Comparing the error text with the whole label also shows that the 20-character limit does
    // not shorten the message: the repeated LEFTARROW label has 27 characters.
    if (c.key == kInvalid) {
      EXPECT_EQ(error, 323) << c.label;
      EXPECT_EQ(GetErrorText(), std::string(c.label));
    } else {
      EXPECT_EQ(error, 0) << c.label;
      EXPECT_EQ(key, c.key) << std::hex << c.label << " gave 0x" << key;
    }
    // The quiet call must not raise for any row, and an invalid label must now overwrite `key`
    // with 0.
    EXPECT_EQ(RaisedError([&] { key = ParseKeyName(c.label, c.allowAlt, true); }), 0) << "quiet: " << c.label;
    EXPECT_EQ(key, c.key) << c.label;
  }
}

TEST(KeyNames, AltMinusIsAltWithTheMinusKey) {
  // The key code table gives Alt and the minus key -404; Alt with the key
  // numbered like the minus character (0x2D, Insert) would give 22.
  EXPECT_EQ(ParseKeyName("ALT-MINUS", true, false), ParseKeyName("ALT--", true, false));
  // The parsed value is 0xFFFF04BD. The conversion ignores the high word and reads the Alt column
  // of the main minus key's row.
  EXPECT_EQ(KeyValueToKeyCode(ParseKeyName("ALT-MINUS", true, false)), -404);
}

// Display texts come from resources, so these tests need the library installed as the resource
// module before they call KeyNameToDisplayText.
class KeyNameDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryA("VELM0009.DLL");
    // A fatal failure here keeps the test body from running without its texts.
    ASSERT_NE(library_, nullptr);
    SetResourceModule(library_);
  }
  void TearDown() override {
    // The module is reset before the library is freed, so the resource lookup is not left with a
    // handle to an unloaded library.
    SetResourceModule(nullptr);
    FreeLibrary(library_);
  }
  HMODULE library_ = nullptr;
};

// The rows cover the three outcomes: prefixes and names replaced whatever their case, function
// keys and single characters kept as typed, and "-" forms left alone.
TEST_F(KeyNameDisplayTest, DisplayTextsFromTheResourceLibrary) {
  struct Case {
    const char *label;
    const char *text;
  } cases[] = {
      {"CTRL+S", "Ctrl+S"},          {"ctrl+s", "Ctrl+s"},        {"SHIFT+F10", "Shift+F10"},
      {"ALT+X", "Alt+X"},            {"CTRL+SHIFT+F2", "Ctrl+Shift+F2"}, {"PGDN", "Page Down"},
      {"ctrl+pgdn", "Ctrl+Page Down"}, {"LEFTARROW", "Left Arrow"}, {"BACKTAB", "Shift+Tab"},
      {"DN", "Down Arrow"},          {"BACK", "Backspace"},       {"SPACEBAR", "Spacebar"},
      {"f2", "f2"},                  {"x", "x"},                  {"CTRL-S", "CTRL-S"},
      {"CTRL+", "Ctrl+"},
  };
  for (const Case &c : cases) {
    // The buffer starts with a text no row expects, so a call that writes nothing is caught.
    char text[64] = "unchanged";
    KeyNameToDisplayText(c.label, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.label;
  }
  // Seven bytes hold six characters and the NUL, so "Ctrl+Page Down" is cut to "Ctrl+P".
  char shortText[7] = "xxxxxx";
  KeyNameToDisplayText("CTRL+PGDN", shortText, sizeof shortText);
  EXPECT_STREQ(shortText, "Ctrl+P");
  KeyNameToDisplayText("CTRL+PGDN", shortText, 0);
  EXPECT_STREQ(shortText, "Ctrl+P") << "no room: nothing written";
}

}  // namespace
