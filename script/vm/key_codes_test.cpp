// Key values to xBase key codes by the table of keys and modifiers, and
// back: every code a key gives leads back to a key that gives it.
#include "script/vm/key_codes.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/win32/user/virtual_keys.h"

namespace {

constexpr uint32_t S = kKeyShift, C = kKeyCtrl, A = kKeyAlt, L = kKeyCapsLock;

TEST(KeyCodes, KeyValuesGiveTheCodesOfTheTable) {
  struct Case {
    uint32_t key;
    int32_t code;
  } cases[] = {
      // Function keys: Ctrl wins over Shift, Shift over Alt.
      {VK_F1, 28}, {S | VK_F1, -20}, {C | VK_F1, -10}, {A | VK_F1, -30}, {C | S | VK_F1, -10}, {S | A | VK_F1, -20},
      {VK_F2, -1}, {VK_F10, -9}, {S | VK_F10, -29}, {C | VK_F5, -14}, {A | VK_F10, -39},
      {VK_F11, -544}, {VK_F12, -545}, {S | VK_F12, -547}, {C | VK_F11, -548}, {A | VK_F12, -551}, {VK_F13, -32000},
      // Letters: the character; Ctrl only without Alt, Alt only without Ctrl.
      {'A', 'a'}, {S | 'A', 'A'}, {L | 'A', 'A'}, {L | S | 'A', 'a'}, {C | 'A', 1}, {C | 'Z', 26},
      {A | 'A', -435}, {A | 'Z', -410}, {S | A | 'A', 'A' - 500}, {C | A | 'A', 1 - 500}, {C | S | 'S', 19},
      // Digits.
      {'1', '1'}, {S | '1', '!'}, {C | '0', -700}, {C | '9', -709}, {C | '2', -404}, {C | '6', 30}, {A | '1', '1' - 500},
      // Navigation keys.
      {VK_LEFT, 19}, {S | VK_LEFT, -500}, {C | VK_LEFT, 1}, {A | VK_LEFT, 19}, {C | S | VK_LEFT, -500},
      {VK_RIGHT, 4}, {S | VK_RIGHT, -501}, {C | VK_RIGHT, 6}, {VK_UP, 5}, {C | VK_UP, 5}, {A | VK_DOWN, 24},
      {VK_HOME, 26}, {C | VK_HOME, 29}, {VK_END, 2}, {C | VK_END, 23}, {VK_PRIOR, 18}, {C | VK_PRIOR, 31},
      {VK_NEXT, 3}, {C | VK_NEXT, 30}, {VK_INSERT, 22}, {S | VK_INSERT, 22}, {VK_DELETE, 7}, {S | VK_DELETE, -502},
      // Editing keys.
      {VK_BACK, 127}, {S | VK_BACK, 127}, {C | VK_BACK, -401}, {A | VK_BACK, -403},
      {VK_TAB, '\t'}, {S | VK_TAB, -400}, {C | VK_TAB, kKeyCodeNoCharacter}, {A | VK_TAB, '\t' - 500},
      {VK_RETURN, '\r'}, {S | VK_RETURN, '\r'}, {C | VK_RETURN, -402}, {A | VK_RETURN, '\r' - 500},
      {VK_OEM_MINUS, '-'}, {S | VK_OEM_MINUS, '_'}, {C | VK_OEM_MINUS, -403}, {A | VK_OEM_MINUS, -404},
      {VK_SUBTRACT, '-'}, {C | VK_SUBTRACT, -403}, {A | VK_SUBTRACT, -404},
      {0x5B, kKeyCodeNoCharacter}, {C | 0x5B, 27}, {C | 0x5C, 28}, {C | 0x5D, 29},
      {VK_LBUTTON, -100}, {S | A | VK_LBUTTON, -100},
      // Other keys type their character or nothing.
      {VK_ESCAPE, 27}, {VK_SPACE, ' '}, {VK_OEM_1, ';'}, {S | VK_OEM_7, '"'}, {C | VK_OEM_4, 27}, {VK_SHIFT, -32000},
      // Character key values, and the high word (the alternate) is not read.
      {kKeyCharacter | 0xE9, 0xE9}, {kKeyCharacter | A | 'x', 'x' - 500}, {0, 0}, {0xFFFF0000, 0}, {0x03410070, 28},
  };
  for (const Case &c : cases) EXPECT_EQ(KeyValueToKeyCode(c.key), c.code) << std::hex << "key 0x" << c.key;
}

TEST(KeyCodes, CodesLeadBackToTheKeyThatGivesThem) {
  constexpr uint32_t kNoAlternate = 0xFFFF0000;
  struct Case {
    int32_t code;
    uint32_t key;
  } cases[] = {
      {28, VK_F1},           {-20, S | VK_F1},          {-39, A | VK_F10},       {-551, A | VK_F12},
      {-545, VK_F12},        {-548, C | VK_F11},
      {19, VK_LEFT},         {1, C | VK_LEFT},          {-500, S | VK_LEFT},     {29, C | VK_HOME},
      {127, VK_BACK},        {-403, A | VK_BACK},       {-400, S | VK_TAB},      {-404, A | VK_OEM_MINUS},
      {-100, VK_LBUTTON},    {'\r', VK_RETURN},         {'\t', VK_TAB},          {27, VK_ESCAPE},
      {'a', 'A'},            {'A', S | 'A'},            {'!', S | '1'},          {' ', VK_SPACE},
      {8, C | 'H'},          {20, C | 'T'},             {-435, A | S | 'A'},     {'e' - 500, kKeyCharacter | A | 'e'},  // Alt+E is 'E' - 500
      {-709, C | '9'},       {30, C | VK_NEXT},
      {0xE9, kKeyCharacter | 0xE9},  {0xE9 - 500, kKeyCharacter | A | 0xE9},
      // Codes no key gives.
      {0, 0},                {-702, 0},                 {300, 0},                {-600, 0},
      {kKeyCodeNoCharacter, 0}, {kKeyCodeDeadKey, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(KeyValueFromCode(c.code), c.key | kNoAlternate) << "code " << c.code;
}

TEST(KeyCodes, EveryCodeAKeyGivesIsGivenBackByTheKeyItLeadsTo) {
  std::set<int32_t> codes;
  for (uint32_t vk = 1; vk < 256; ++vk)
    for (uint32_t modifiers = 0; modifiers < 16; ++modifiers) codes.insert(KeyValueToKeyCode(vk | modifiers << 8));
  for (uint32_t character = 1; character < 256; ++character) {
    codes.insert(KeyValueToKeyCode(kKeyCharacter | character));
    codes.insert(KeyValueToKeyCode(kKeyCharacter | A | character));
  }
  codes.erase(kKeyCodeNoCharacter);
  codes.erase(kKeyCodeDeadKey);
  codes.erase(0);  // Ctrl+@ types NUL, which stands for no key
  for (int32_t code : codes) {
    uint32_t key = KeyValueFromCode(code);
    EXPECT_EQ(key >> 16, kNoAlternateKey);
    EXPECT_EQ(KeyValueToKeyCode(key), code) << std::hex << "code " << std::dec << code << " key 0x" << key;
  }
}

}  // namespace
