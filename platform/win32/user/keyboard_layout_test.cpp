// The US layout: characters by shift state, the key that types a character,
// scan codes and key names, each pinned by a table.
#include "platform/win32/user/keyboard_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/user/virtual_keys.h"

namespace {

// Checks the layout functions against tables of literal cases: a test walks its rows, makes one
// call for each and prints the row's input when the result differs. CharacterOf turns modifier
// bits into a key state for ToAscii and serves both the character table and the round trip from
// VkKeyScanA. That round trip works because kShift and kCtrl have the same values as the shift
// bits in VkKeyScanA's high byte. The tests share no state, so their order does not matter.
enum Modifiers { kPlain = 0, kShift = 1, kCtrl = 2, kAlt = 4, kCaps = 8 };

// ToAscii under a key state holding just the given modifiers; -1 for none.
int CharacterOf(UINT vk, int modifiers) {
  BYTE state[256] = {};
  if (modifiers & kShift) state[VK_SHIFT] = 0x80;
  if (modifiers & kCtrl) state[VK_CONTROL] = 0x80;
  if (modifiers & kAlt) state[VK_MENU] = 0x80;
  // Caps Lock counts by its toggle bit 0x01, while the other three count by the down bit 0x80.
  if (modifiers & kCaps) state[VK_CAPITAL] = 0x01;
  WORD character = 0xFFFF;
  // The answer is tested, not the character, because 0 is a real character (Ctrl+Shift+2) and must
  // not be mistaken for none.
  return ToAscii(vk, 0, state, &character, 0) == 1 ? character : -1;
}

// Ctrl with a letter gives its place in the alphabet whatever Shift and Caps Lock say: Ctrl+S is
// 0x13, the nineteenth. Caps Lock and Shift cancel out on a letter, and Caps Lock leaves digits
// alone.
TEST(KeyboardLayout, CharactersOfKeysUnderShiftCtrlAltAndCapsLock) {
  struct Case {
    UINT vk;
    int modifiers;
    int character;
  } cases[] = {
      {'A', kPlain, 'a'},           {'A', kShift, 'A'},           {'A', kCaps, 'A'},
      {'A', kCaps | kShift, 'a'},   {'A', kCtrl, 0x01},           {'Z', kCtrl | kShift, 0x1A},
      {'S', kCtrl | kCaps, 0x13},   {'A', kAlt, 'a'},             {'A', kAlt | kShift, 'A'},
      {'A', kCtrl | kAlt, -1},      {'1', kPlain, '1'},           {'1', kShift, '!'},
      {'1', kCaps, '1'},            {'1', kCtrl, -1},             {'2', kCtrl | kShift, 0x00},
      {'6', kCtrl | kShift, 0x1E},  {VK_OEM_MINUS, kCtrl | kShift, 0x1F}, {VK_OEM_MINUS, kShift, '_'},
      {VK_OEM_4, kCtrl, 0x1B},      {VK_OEM_5, kCtrl, 0x1C},      {VK_OEM_6, kShift, '}'},
      {VK_OEM_7, kShift, '"'},      {VK_OEM_3, kShift, '~'},      {VK_OEM_102, kPlain, '\\'},
      {VK_RETURN, kPlain, '\r'},    {VK_RETURN, kCtrl, '\n'},     {VK_BACK, kPlain, '\b'},
      {VK_BACK, kCtrl, 0x7F},       {VK_TAB, kShift, '\t'},       {VK_TAB, kCtrl, -1},
      {VK_ESCAPE, kCtrl, 0x1B},     {VK_SPACE, kCtrl, ' '},       {VK_CANCEL, kCtrl, 0x03},
      {VK_NUMPAD5, kPlain, '5'},    {VK_NUMPAD5, kShift, -1},     {VK_SUBTRACT, kPlain, '-'},
      {VK_DIVIDE, kShift, '/'},     {VK_F1, kPlain, -1},          {VK_LEFT, kPlain, -1},
      {VK_SHIFT, kShift, -1},       {VK_LWIN, kCtrl, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CharacterOf(c.vk, c.modifiers), c.character) << "key " << c.vk << " modifiers " << c.modifiers;
  WORD character;
  EXPECT_EQ(ToAscii('A', 0, nullptr, &character, 0), 0);
}

// The expected value is the shift state times 256 plus the key: '!' is 0x0131, Shift (1) with key
// 0x31, and 0x1E is 0x0336, Shift and Ctrl (3) with key '6'.
TEST(KeyboardLayout, KeyScanNamesTheKeyAndShiftStateThatTypeACharacter) {
  struct Case {
    // An int, so that codes above 0x7F are written as positive numbers; the call below narrows
    // them to CHAR.
    int character;
    SHORT scan;
  } cases[] = {
      {'a', 0x0041},  {'A', 0x0141},  {'z', 0x005A},  {'1', 0x0031},  {'!', 0x0131},  {'@', 0x0132},
      {'*', 0x0138},  {'+', 0x01BB},  {'-', 0x00BD},  {'_', 0x01BD},  {'/', 0x00BF},  {'.', 0x00BE},
      {'\\', 0x00DC}, {'~', 0x01C0},  {' ', 0x0020},  {'\r', 0x000D}, {'\n', 0x020D}, {'\t', 0x0009},
      {'\b', 0x0008}, {0x1B, 0x001B}, {0x7F, 0x0208}, {0x01, 0x0241}, {0x03, 0x0243}, {0x13, 0x0253},
      {0x00, 0x0332}, {0x1C, 0x02DC}, {0x1E, 0x0336}, {0x1F, 0x03BD}, {0xE9, -1},     {0x80, -1},
      {0xFF, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(VkKeyScanA(static_cast<CHAR>(c.character)), c.scan) << c.character;
}

TEST(KeyboardLayout, EveryScannedCharacterIsTypedBackByItsKey) {
  // The counter is an int because a one-byte counter would wrap before reaching 256 and the loop
  // would not end.
  for (int c = 0; c < 256; ++c) {
    SHORT scan = VkKeyScanA(static_cast<CHAR>(c));
    if (scan == -1) continue;
    // For '!' the scan 0x0131 splits into key 0x31 and modifiers 1, and ToAscii must then give '!'
    // again.
    EXPECT_EQ(CharacterOf(scan & 0xFF, (scan >> 8) & (kShift | kCtrl)), c) << "character " << c;
  }
}

// Home and numeric pad 7 share scan code 0x47, which maps back to Home alone. 0x141 must give 0:
// cutting it to a byte would wrongly find 'A' (0x41). Map type 7 stands for the unknown types.
TEST(KeyboardLayout, MapVirtualKeyBetweenKeysScanCodesAndCharacters) {
  struct Case {
    UINT code;
    UINT type;
    UINT result;
  } cases[] = {
      {'A', MAPVK_VK_TO_VSC, 0x1E},          {'1', MAPVK_VK_TO_VSC, 0x02},
      {'0', MAPVK_VK_TO_VSC, 0x0B},          {'M', MAPVK_VK_TO_VSC, 0x32},
      {VK_SHIFT, MAPVK_VK_TO_VSC, 0x2A},     {VK_RSHIFT, MAPVK_VK_TO_VSC, 0x36},
      {VK_CONTROL, MAPVK_VK_TO_VSC, 0x1D},   {VK_MENU, MAPVK_VK_TO_VSC, 0x38},
      {VK_RETURN, MAPVK_VK_TO_VSC, 0x1C},    {VK_F1, MAPVK_VK_TO_VSC, 0x3B},
      {VK_F10, MAPVK_VK_TO_VSC, 0x44},       {VK_F12, MAPVK_VK_TO_VSC, 0x58},
      {VK_HOME, MAPVK_VK_TO_VSC, 0x47},      {VK_NUMPAD7, MAPVK_VK_TO_VSC, 0x47},
      {VK_DIVIDE, MAPVK_VK_TO_VSC, 0x35},    {VK_LWIN, MAPVK_VK_TO_VSC, 0x5B},
      {0xFF, MAPVK_VK_TO_VSC, 0},            {0x141, MAPVK_VK_TO_VSC, 0},
      {0x1E, MAPVK_VSC_TO_VK, 'A'},          {0x2A, MAPVK_VSC_TO_VK, VK_SHIFT},
      {0x36, MAPVK_VSC_TO_VK, VK_SHIFT},     {0x1D, MAPVK_VSC_TO_VK, VK_CONTROL},
      {0x38, MAPVK_VSC_TO_VK, VK_MENU},      {0x47, MAPVK_VSC_TO_VK, VK_HOME},
      {0x53, MAPVK_VSC_TO_VK, VK_DELETE},    {0x00, MAPVK_VSC_TO_VK, 0},
      {0x2A, MAPVK_VSC_TO_VK_EX, VK_LSHIFT}, {0x36, MAPVK_VSC_TO_VK_EX, VK_RSHIFT},
      {0x1D, MAPVK_VSC_TO_VK_EX, VK_LCONTROL}, {0x1E, MAPVK_VSC_TO_VK_EX, 'A'},
      {'A', MAPVK_VK_TO_CHAR, 'A'},          {'1', MAPVK_VK_TO_CHAR, '1'},
      {VK_OEM_1, MAPVK_VK_TO_CHAR, ';'},     {VK_NUMPAD3, MAPVK_VK_TO_CHAR, '3'},
      {VK_RETURN, MAPVK_VK_TO_CHAR, '\r'},   {VK_F1, MAPVK_VK_TO_CHAR, 0},
      {'A', 7, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MapVirtualKeyA(c.code, c.type), c.result) << "code " << c.code << " type " << c.type;
}

TEST(KeyboardLayout, ScanCodesOfTheMainKeysLeadBackToTheirKeys) {
  // Only keys that their scan code maps back to can be listed here; VK_NUMPAD7 would return as
  // VK_HOME.
  const UINT keys[] = {'A', 'Q', 'Z', '5', VK_OEM_1, VK_OEM_PLUS, VK_OEM_2, VK_OEM_3, VK_OEM_4, VK_OEM_5,
                       VK_OEM_7, VK_OEM_102, VK_BACK, VK_TAB, VK_SPACE, VK_ESCAPE, VK_F5, VK_F11, VK_F24,
                       VK_LSHIFT, VK_RSHIFT, VK_CAPITAL, VK_LEFT, VK_NEXT, VK_INSERT, VK_SUBTRACT, VK_MULTIPLY};
  // The EX map type is needed for the two Shift keys, which MAPVK_VSC_TO_VK would both turn into
  // VK_SHIFT.
  for (UINT vk : keys) EXPECT_EQ(MapVirtualKeyA(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC), MAPVK_VSC_TO_VK_EX), vk) << vk;
}

TEST(KeyboardLayout, KeyNamesOfTheUsLayout) {
  // Bit 24 picks between keys that share a scan code (0x47 is "Num 7" without it, "Home" with it);
  // bit 25 drops the side from the name.
  constexpr LONG kExtended = 1 << 24, kOneSide = 1 << 25;
  struct Case {
    LONG lParam;
    const char *name;
  } cases[] = {
      {0x1E << 16, "A"},
      {0x02 << 16, "1"},
      {0x27 << 16, ";"},
      {0x35 << 16, "/"},
      {0x01 << 16, "Esc"},
      {0x0E << 16, "Backspace"},
      {0x1C << 16, "Enter"},
      {0x1C << 16 | kExtended, "Num Enter"},
      {0x39 << 16, "Space"},
      {0x3B << 16, "F1"},
      {0x57 << 16, "F11"},
      {0x47 << 16, "Num 7"},
      {0x47 << 16 | kExtended, "Home"},
      {0x53 << 16, "Num Del"},
      {0x53 << 16 | kExtended, "Delete"},
      {0x49 << 16 | kExtended, "Page Up"},
      {0x2A << 16, "Shift"},
      {0x36 << 16, "Right Shift"},
      {0x36 << 16 | kOneSide, "Shift"},
      {0x1D << 16 | kExtended, "Right Ctrl"},
      {0x1D << 16 | kExtended | kOneSide, "Ctrl"},
      {0x38 << 16 | kExtended, "Right Alt"},
      {0x5B << 16 | kExtended, "Left Windows"},
      {0x1E << 16 | 0x0001 | 1 << 30, "A"},  // the repeat count and previous-state bits are not read
      {0x7F << 16, ""},
  };
  for (const Case &c : cases) {
    // The filler text proves that an unknown key, the last row, writes an empty string and does
    // not merely answer 0.
    char name[32] = "unchanged";
    EXPECT_EQ(GetKeyNameTextA(c.lParam, name, sizeof name), int(std::string(c.name).size())) << c.name;
    EXPECT_STREQ(name, c.name);
  }
  // Four bytes hold three characters and the NUL, so "Backspace" is cut and the answer is the
  // copied length 3, not the full 9.
  char shortBuffer[4];
  EXPECT_EQ(GetKeyNameTextA(0x0E << 16, shortBuffer, sizeof shortBuffer), 3);
  EXPECT_STREQ(shortBuffer, "Bac");
  EXPECT_EQ(GetKeyNameTextA(0x0E << 16, shortBuffer, 0), 0);
}

}  // namespace
