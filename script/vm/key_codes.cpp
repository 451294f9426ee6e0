// The table of xBase key codes by key and modifier, read in one direction
// by KeyValueToKeyCode and searched in the other by KeyValueFromCode, so the
// two stay exact inverses of each other.
#include "script/vm/key_codes.h"

#include <optional>

#include "foundation/locale.h"
#include "platform/win32/user/keyboard_layout.h"
#include "platform/win32/user/virtual_keys.h"

namespace {

// A cell of the table: the character the key types, or a code that grows by
// `step` from the row's first key to its last.
struct Cell {
  bool isCharacter;
  int32_t code;
  int32_t step;
};
constexpr Cell Char() { return {true, 0, 0}; }
constexpr Cell Code(int32_t code, int32_t step = 0) { return {false, code, step}; }

// Which column a key with several modifiers reads.
enum class Precedence {
  kShiftFirst,  // Shift, then Ctrl, then Alt
  kCtrlFirst,   // the function keys: Ctrl, then Shift, then Alt
  kLetter,      // Shift; Ctrl only without Alt and Alt only without Ctrl
};

enum Column { kPlain, kShift, kCtrl, kAlt };
constexpr uint32_t kColumnModifier[] = {0, kKeyShift, kKeyCtrl, kKeyAlt};

struct CodeRow {
  uint8_t firstKey, lastKey;
  Precedence precedence;
  // Keys with codes of their own; their codes are found before the codes
  // that keys type as characters.
  bool ownCodes;
  Cell cells[4];  // plain, Shift, Ctrl, Alt
};

constexpr CodeRow kCodeRows[] = {
    {'A', 'Z', Precedence::kLetter, false, {Char(), Char(), Code(1, 1), Code('A' - 500, 1)}},
    {'2', '2', Precedence::kShiftFirst, false, {Char(), Char(), Code(-404), Char()}},
    {'6', '6', Precedence::kShiftFirst, false, {Char(), Char(), Code(30), Char()}},
    {'0', '9', Precedence::kShiftFirst, false, {Char(), Char(), Code(-700, -1), Char()}},
    {VK_F1, VK_F1, Precedence::kCtrlFirst, true, {Code(28), Code(-20), Code(-10), Code(-30)}},
    {VK_F2, VK_F10, Precedence::kCtrlFirst, true, {Code(-1, -1), Code(-21, -1), Code(-11, -1), Code(-31, -1)}},
    {VK_F11, VK_F12, Precedence::kCtrlFirst, true, {Code(-544, -1), Code(-546, -1), Code(-548, -1), Code(-550, -1)}},
    {VK_LEFT, VK_LEFT, Precedence::kShiftFirst, true, {Code(19), Code(-500), Code(1), Code(19)}},
    {VK_RIGHT, VK_RIGHT, Precedence::kShiftFirst, true, {Code(4), Code(-501), Code(6), Code(4)}},
    {VK_UP, VK_UP, Precedence::kShiftFirst, true, {Code(5), Code(5), Code(5), Code(5)}},
    {VK_DOWN, VK_DOWN, Precedence::kShiftFirst, true, {Code(24), Code(24), Code(24), Code(24)}},
    {VK_HOME, VK_HOME, Precedence::kShiftFirst, true, {Code(26), Code(26), Code(29), Code(26)}},
    {VK_END, VK_END, Precedence::kShiftFirst, true, {Code(2), Code(2), Code(23), Code(2)}},
    {VK_PRIOR, VK_PRIOR, Precedence::kShiftFirst, true, {Code(18), Code(18), Code(31), Code(18)}},
    {VK_NEXT, VK_NEXT, Precedence::kShiftFirst, true, {Code(3), Code(3), Code(30), Code(3)}},
    {VK_INSERT, VK_INSERT, Precedence::kShiftFirst, true, {Code(22), Code(22), Code(22), Code(22)}},
    {VK_DELETE, VK_DELETE, Precedence::kShiftFirst, true, {Code(7), Code(-502), Code(7), Code(7)}},
    {VK_BACK, VK_BACK, Precedence::kShiftFirst, true, {Code(127), Code(127), Code(-401), Code(-403)}},
    {VK_TAB, VK_TAB, Precedence::kShiftFirst, true, {Char(), Code(-400), Char(), Char()}},
    {VK_RETURN, VK_RETURN, Precedence::kShiftFirst, true, {Char(), Char(), Code(-402), Char()}},
    // The minus of the main keys first: it is the key Alt+minus codes go back to.
    {VK_OEM_MINUS, VK_OEM_MINUS, Precedence::kShiftFirst, true, {Char(), Char(), Code(-403), Code(-404)}},
    {VK_SUBTRACT, VK_SUBTRACT, Precedence::kShiftFirst, true, {Char(), Char(), Code(-403), Code(-404)}},
    {0x5B, 0x5D, Precedence::kShiftFirst, false, {Char(), Char(), Code(27, 1), Char()}},
    {VK_LBUTTON, VK_LBUTTON, Precedence::kShiftFirst, true, {Code(-100), Code(-100), Code(-100), Code(-100)}},
};

const CodeRow *FindRow(uint8_t vk) {
  for (const CodeRow &row : kCodeRows)
    if (vk >= row.firstKey && vk <= row.lastKey) return &row;
  return nullptr;
}

Column ChooseColumn(Precedence precedence, uint32_t key) {
  bool shift = key & kKeyShift, ctrl = key & kKeyCtrl, alt = key & kKeyAlt;
  switch (precedence) {
    case Precedence::kCtrlFirst:
      return ctrl ? kCtrl : shift ? kShift : alt ? kAlt : kPlain;
    case Precedence::kLetter:
      if (shift) return kShift;
      if (ctrl && !alt) return kCtrl;
      if (alt && !ctrl) return kAlt;
      return kPlain;
    case Precedence::kShiftFirst:
      break;
  }
  return shift ? kShift : ctrl ? kCtrl : alt ? kAlt : kPlain;
}

// An ANSI character as a key code: in the table character set, minus 500
// with Alt.
int32_t CharacterCode(uint8_t ansi, bool alt) {
  int32_t code = static_cast<uint8_t>(LocaleAnsiToNative(static_cast<char>(ansi)));
  return alt ? code - 500 : code;
}

// The character the key types under the key value's Shift, Ctrl and Caps
// Lock; Alt only moves the code.
int32_t TypedCharacterCode(uint32_t key) {
  BYTE state[256] = {};
  if (key & kKeyShift) state[VK_SHIFT] = 0x80;
  if (key & kKeyCtrl) state[VK_CONTROL] = 0x80;
  if (key & kKeyCapsLock) state[VK_CAPITAL] = 0x01;
  WORD character = 0;
  int count = ToAscii(key & 0xFF, 0, state, &character, 0);
  if (count < 0) return kKeyCodeDeadKey;
  if (count == 0) return kKeyCodeNoCharacter;
  return CharacterCode(static_cast<uint8_t>(character), key & kKeyAlt);
}

// The first key in the rows of own codes (or in the others) whose cell holds
// the code and that gives it back.
std::optional<uint32_t> FindKeyWithCode(int32_t code, bool ownCodes) {
  for (const CodeRow &row : kCodeRows) {
    if (row.ownCodes != ownCodes) continue;
    for (int vk = row.firstKey; vk <= row.lastKey; ++vk) {
      for (int column = kPlain; column <= kAlt; ++column) {
        const Cell &cell = row.cells[column];
        if (cell.isCharacter || cell.code + cell.step * (vk - row.firstKey) != code) continue;
        uint32_t key = uint32_t(vk) | kColumnModifier[column];
        if (KeyValueToKeyCode(key) == code) return key;  // a row of one key may shadow a range's cell
      }
    }
  }
  return std::nullopt;
}

}  // namespace

int32_t KeyValueToKeyCode(uint32_t keyValue) {
  uint32_t key = keyValue & 0xFFFF;
  if (key == 0) return 0;
  if ((key & kKeyCharacter) == kKeyCharacter) return CharacterCode(key & 0xFF, key & kKeyAlt);
  uint8_t vk = key & 0xFF;
  const CodeRow *row = FindRow(vk);
  if (!row) return TypedCharacterCode(key);
  const Cell &cell = row->cells[ChooseColumn(row->precedence, key)];
  if (cell.isCharacter) return TypedCharacterCode(key);
  return cell.code + cell.step * (vk - row->firstKey);
}

uint32_t KeyValueFromCode(int32_t code) {
  constexpr uint32_t kNoAlternate = kNoAlternateKey << 16;
  if (code == 0) return kNoAlternate;
  if (std::optional<uint32_t> key = FindKeyWithCode(code, true)) return *key | kNoAlternate;
  // Characters, and characters typed with Alt (500 lower).
  bool alt = code < 0;
  int32_t character = alt ? code + 500 : code;
  bool isCharacter = character >= 1 && character <= 255;
  uint8_t ansi = isCharacter ? static_cast<uint8_t>(LocaleNativeToAnsi(static_cast<char>(character))) : 0;
  if (isCharacter) {
    SHORT scan = VkKeyScanA(static_cast<CHAR>(ansi));
    uint32_t key = static_cast<uint16_t>(scan) | (alt ? kKeyAlt : 0);
    if (scan != -1 && KeyValueToKeyCode(key) == code) return key | kNoAlternate;
  }
  if (std::optional<uint32_t> key = FindKeyWithCode(code, false)) return *key | kNoAlternate;
  if (isCharacter) return kKeyCharacter | (alt ? kKeyAlt : 0) | ansi | kNoAlternate;
  return kNoAlternate;
}
