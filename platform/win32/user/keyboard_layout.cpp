// The US layout's tables: the characters of each key by shift state, the
// scan codes of the keys (set 1, as Windows reports them in key messages)
// and the names of the keys that have one. The tables are built once and
// only read afterwards.
#include "platform/win32/user/keyboard_layout.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/user/virtual_keys.h"

namespace {

constexpr int kNone = -1;

// The characters of one key: unshifted, with Shift, with Ctrl, with Shift and
// Ctrl. Caps Lock swaps the first two columns of the letters.
struct KeyCharacters {
  BYTE vk;
  bool capsLock;
  int chars[4];
};

enum Column { kPlain = 0, kShift = 1, kCtrl = 2, kShiftCtrl = 3 };

// Row order is the order VkKeyScanA searches: the keys of their own first
// (so Enter, not Ctrl+M, types a carriage return), then the main block,
// Ctrl+Break and last the numeric pad.
std::vector<KeyCharacters> BuildLayout() {
  std::vector<KeyCharacters> rows = {
      {VK_ESCAPE, false, {0x1B, 0x1B, 0x1B, kNone}},
      {VK_BACK, false, {'\b', '\b', 0x7F, kNone}},
      {VK_TAB, false, {'\t', '\t', kNone, kNone}},
      {VK_RETURN, false, {'\r', '\r', '\n', kNone}},
      {VK_SPACE, false, {' ', ' ', ' ', kNone}},
  };
  const char *shiftedDigits = ")!@#$%^&*(";
  for (int digit = 0; digit <= 9; ++digit) {
    int shiftCtrl = digit == 2 ? 0x00 : digit == 6 ? 0x1E : kNone;  // Ctrl+@ and Ctrl+^
    rows.push_back({BYTE('0' + digit), false, {'0' + digit, shiftedDigits[digit], kNone, shiftCtrl}});
  }
  for (int letter = 'A'; letter <= 'Z'; ++letter) {
    int control = letter - 'A' + 1;
    rows.push_back({BYTE(letter), true, {letter - 'A' + 'a', letter, control, control}});
  }
  const KeyCharacters punctuation[] = {
      {VK_OEM_1, false, {';', ':', kNone, kNone}},
      {VK_OEM_PLUS, false, {'=', '+', kNone, kNone}},
      {VK_OEM_COMMA, false, {',', '<', kNone, kNone}},
      {VK_OEM_MINUS, false, {'-', '_', kNone, 0x1F}},
      {VK_OEM_PERIOD, false, {'.', '>', kNone, kNone}},
      {VK_OEM_2, false, {'/', '?', kNone, kNone}},
      {VK_OEM_3, false, {'`', '~', kNone, kNone}},
      {VK_OEM_4, false, {'[', '{', 0x1B, kNone}},
      {VK_OEM_5, false, {'\\', '|', 0x1C, kNone}},
      {VK_OEM_6, false, {']', '}', 0x1D, kNone}},
      {VK_OEM_7, false, {'\'', '"', kNone, kNone}},
      {VK_OEM_102, false, {'\\', '|', 0x1C, kNone}},
      {VK_CANCEL, false, {0x03, 0x03, 0x03, kNone}},
  };
  rows.insert(rows.end(), std::begin(punctuation), std::end(punctuation));
  for (int digit = 0; digit <= 9; ++digit)
    rows.push_back({BYTE(VK_NUMPAD0 + digit), false, {'0' + digit, kNone, kNone, kNone}});
  const KeyCharacters pad[] = {
      {VK_MULTIPLY, false, {'*', '*', kNone, kNone}}, {VK_ADD, false, {'+', '+', kNone, kNone}},
      {VK_SUBTRACT, false, {'-', '-', kNone, kNone}}, {VK_DECIMAL, false, {'.', '.', kNone, kNone}},
      {VK_DIVIDE, false, {'/', '/', kNone, kNone}},
  };
  rows.insert(rows.end(), std::begin(pad), std::end(pad));
  return rows;
}

const std::vector<KeyCharacters> &Layout() {
  static const std::vector<KeyCharacters> layout = BuildLayout();
  return layout;
}

const KeyCharacters *FindKey(UINT vk) {
  for (const KeyCharacters &row : Layout())
    if (row.vk == vk) return &row;
  return nullptr;
}

// A scan code (set 1) and the key it reports; `extended` for the keys whose
// code comes after an 0xE0 prefix.
struct ScanKey {
  BYTE scan;
  BYTE vk;
  bool extended;
};

std::vector<ScanKey> BuildScanCodes() {
  std::vector<ScanKey> keys = {
      {0x01, VK_ESCAPE, false},     {0x0C, VK_OEM_MINUS, false},  {0x0D, VK_OEM_PLUS, false},
      {0x0E, VK_BACK, false},       {0x0F, VK_TAB, false},        {0x1A, VK_OEM_4, false},
      {0x1B, VK_OEM_6, false},      {0x1C, VK_RETURN, false},     {0x1D, VK_LCONTROL, false},
      {0x27, VK_OEM_1, false},      {0x28, VK_OEM_7, false},      {0x29, VK_OEM_3, false},
      {0x2A, VK_LSHIFT, false},     {0x2B, VK_OEM_5, false},      {0x33, VK_OEM_COMMA, false},
      {0x34, VK_OEM_PERIOD, false}, {0x35, VK_OEM_2, false},      {0x36, VK_RSHIFT, false},
      {0x37, VK_MULTIPLY, false},   {0x38, VK_LMENU, false},      {0x39, VK_SPACE, false},
      {0x3A, VK_CAPITAL, false},    {0x45, VK_NUMLOCK, false},    {0x46, VK_SCROLL, false},
      {0x47, VK_HOME, false},       {0x48, VK_UP, false},         {0x49, VK_PRIOR, false},
      {0x4A, VK_SUBTRACT, false},   {0x4B, VK_LEFT, false},       {0x4C, VK_CLEAR, false},
      {0x4D, VK_RIGHT, false},      {0x4E, VK_ADD, false},        {0x4F, VK_END, false},
      {0x50, VK_DOWN, false},       {0x51, VK_NEXT, false},       {0x52, VK_INSERT, false},
      {0x53, VK_DELETE, false},     {0x54, VK_SNAPSHOT, false},   {0x56, VK_OEM_102, false},
      {0x57, VK_F11, false},        {0x58, VK_F12, false},        {0x76, VK_F24, false},
      // With the prefix: the right-hand and navigation keys.
      {0x1C, VK_RETURN, true},      {0x1D, VK_RCONTROL, true},    {0x35, VK_DIVIDE, true},
      {0x38, VK_RMENU, true},       {0x47, VK_HOME, true},        {0x48, VK_UP, true},
      {0x49, VK_PRIOR, true},       {0x4B, VK_LEFT, true},        {0x4D, VK_RIGHT, true},
      {0x4F, VK_END, true},         {0x50, VK_DOWN, true},        {0x51, VK_NEXT, true},
      {0x52, VK_INSERT, true},      {0x53, VK_DELETE, true},      {0x5B, VK_LWIN, true},
      {0x5C, VK_RWIN, true},        {0x5D, VK_APPS, true},
  };
  const char *rowsOfKeys[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  const BYTE firstScan[] = {0x02, 0x10, 0x1E, 0x2C};
  for (int row = 0; row < 4; ++row)
    for (size_t i = 0; rowsOfKeys[row][i]; ++i)
      keys.push_back({BYTE(firstScan[row] + i), BYTE(rowsOfKeys[row][i]), false});
  for (int f = 0; f < 10; ++f) keys.push_back({BYTE(0x3B + f), BYTE(VK_F1 + f), false});
  for (int f = 0; f < 11; ++f) keys.push_back({BYTE(0x64 + f), BYTE(VK_F13 + f), false});
  // The numeric pad's digits and point share the navigation keys' codes.
  const BYTE padScans[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  for (int digit = 0; digit <= 9; ++digit) keys.push_back({padScans[digit], BYTE(VK_NUMPAD0 + digit), false});
  keys.push_back({0x53, VK_DECIMAL, false});
  return keys;
}

const std::vector<ScanKey> &ScanCodes() {
  static const std::vector<ScanKey> codes = BuildScanCodes();
  return codes;
}

// The generic Shift, Ctrl or Alt of a sided one; other keys stay.
BYTE GenericKey(BYTE vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
  }
  return vk;
}

UINT ScanCodeOfKey(UINT vk) {
  switch (vk) {  // the generic keys answer with their left side
    case VK_SHIFT:
      vk = VK_LSHIFT;
      break;
    case VK_CONTROL:
      vk = VK_LCONTROL;
      break;
    case VK_MENU:
      vk = VK_LMENU;
      break;
  }
  for (const ScanKey &key : ScanCodes())
    if (key.vk == vk) return key.scan;
  return 0;
}

// The key a scan code reports without the prefix (the first entry: the
// navigation key rather than the pad digit, as with Num Lock off).
BYTE KeyOfScanCode(UINT scan) {
  for (const ScanKey &key : ScanCodes())
    if (!key.extended && key.scan == scan) return key.vk;
  return 0;
}

struct KeyName {
  BYTE scan;
  const char *name;
};
constexpr KeyName kKeyNames[] = {
    {0x01, "Esc"},        {0x0E, "Backspace"}, {0x0F, "Tab"},     {0x1C, "Enter"},       {0x1D, "Ctrl"},
    {0x2A, "Shift"},      {0x36, "Right Shift"}, {0x37, "Num *"}, {0x38, "Alt"},         {0x39, "Space"},
    {0x3A, "Caps Lock"},  {0x3B, "F1"},        {0x3C, "F2"},      {0x3D, "F3"},          {0x3E, "F4"},
    {0x3F, "F5"},         {0x40, "F6"},        {0x41, "F7"},      {0x42, "F8"},          {0x43, "F9"},
    {0x44, "F10"},        {0x45, "Pause"},     {0x46, "Scroll Lock"}, {0x47, "Num 7"},   {0x48, "Num 8"},
    {0x49, "Num 9"},      {0x4A, "Num -"},     {0x4B, "Num 4"},   {0x4C, "Num 5"},       {0x4D, "Num 6"},
    {0x4E, "Num +"},      {0x4F, "Num 1"},     {0x50, "Num 2"},   {0x51, "Num 3"},       {0x52, "Num 0"},
    {0x53, "Num Del"},    {0x54, "Sys Req"},   {0x57, "F11"},     {0x58, "F12"},         {0x64, "F13"},
    {0x65, "F14"},        {0x66, "F15"},       {0x67, "F16"},     {0x68, "F17"},         {0x69, "F18"},
    {0x6A, "F19"},        {0x6B, "F20"},       {0x6C, "F21"},     {0x6D, "F22"},         {0x6E, "F23"},
    {0x76, "F24"},
};
constexpr KeyName kExtendedKeyNames[] = {
    {0x1C, "Num Enter"},  {0x1D, "Right Ctrl"}, {0x35, "Num /"},      {0x37, "Prnt Scrn"},     {0x38, "Right Alt"},
    {0x45, "Num Lock"},   {0x46, "Break"},      {0x47, "Home"},       {0x48, "Up"},            {0x49, "Page Up"},
    {0x4B, "Left"},       {0x4D, "Right"},      {0x4F, "End"},        {0x50, "Down"},          {0x51, "Page Down"},
    {0x52, "Insert"},     {0x53, "Delete"},     {0x5B, "Left Windows"}, {0x5C, "Right Windows"}, {0x5D, "Application"},
};

template <size_t N>
const char *FindName(const KeyName (&names)[N], UINT scan) {
  for (const KeyName &entry : names)
    if (entry.scan == scan) return entry.name;
  return nullptr;
}

}  // namespace

// ---- VkKeyScanA ----
SHORT VkKeyScanA(CHAR ch) {
  int wanted = static_cast<unsigned char>(ch);
  for (const KeyCharacters &row : Layout())
    for (int column = kPlain; column <= kShiftCtrl; ++column)
      if (row.chars[column] == wanted) return static_cast<SHORT>(column << 8 | row.vk);
  return -1;
}

// ---- ToAscii ----
int ToAscii(UINT uVirtKey, UINT, const BYTE *lpKeyState, WORD *lpChar, UINT) {
  if (!lpKeyState || !lpChar) return 0;
  const KeyCharacters *row = FindKey(uVirtKey & 0xFF);
  if (!row) return 0;
  bool shift = lpKeyState[VK_SHIFT] & 0x80;
  bool ctrl = lpKeyState[VK_CONTROL] & 0x80;
  bool alt = lpKeyState[VK_MENU] & 0x80;
  if (ctrl && alt) return 0;  // no AltGr characters on this layout
  if (row->capsLock && !ctrl && (lpKeyState[VK_CAPITAL] & 0x01)) shift = !shift;
  int character = row->chars[(shift ? kShift : kPlain) + (ctrl ? kCtrl : 0)];
  if (character == kNone) return 0;
  *lpChar = static_cast<WORD>(character);
  return 1;
}

// ---- MapVirtualKeyA ----
UINT MapVirtualKeyA(UINT uCode, UINT uMapType) {
  switch (uMapType) {
    case MAPVK_VK_TO_VSC:
      return uCode <= 0xFF ? ScanCodeOfKey(uCode) : 0;
    case MAPVK_VSC_TO_VK:
      return uCode <= 0xFF ? GenericKey(KeyOfScanCode(uCode)) : 0;
    case MAPVK_VSC_TO_VK_EX:
      return uCode <= 0xFF ? KeyOfScanCode(uCode) : 0;
    case MAPVK_VK_TO_CHAR: {
      const KeyCharacters *row = uCode <= 0xFF ? FindKey(uCode) : nullptr;
      if (!row) return 0;
      int character = row->chars[row->capsLock ? kShift : kPlain];
      return character == kNone ? 0 : UINT(character);
    }
  }
  return 0;
}

// ---- GetKeyNameTextA ----
int GetKeyNameTextA(LONG lParam, LPSTR lpString, int nSize) {
  if (!lpString || nSize <= 0) return 0;
  UINT scan = (lParam >> 16) & 0xFF;
  bool extended = lParam & (1 << 24);
  if (lParam & (1 << 25)) {  // one name for both sides of Ctrl and Shift
    if (scan == 0x36) scan = 0x2A;
    if (scan == 0x1D) extended = false;
  }
  std::string name;
  const char *known = extended ? FindName(kExtendedKeyNames, scan) : nullptr;
  if (!known) known = FindName(kKeyNames, scan);
  if (known) {
    name = known;
  } else if (UINT character = MapVirtualKeyA(KeyOfScanCode(scan), MAPVK_VK_TO_CHAR)) {
    name = std::string(1, static_cast<char>(character));
  }
  int length = std::min<int>(static_cast<int>(name.size()), nSize - 1);
  std::memcpy(lpString, name.data(), size_t(length));
  lpString[length] = '\0';
  return length;
}
