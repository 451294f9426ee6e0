// The label parser and the tables of named keys: the 19 key names every
// label may use, and the names that only follow "CTRL-" or "SHIFT-".
#include "script/vm/key_names.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "platform/win32/user/keyboard_layout.h"
#include "platform/win32/user/virtual_keys.h"
#include "foundation/runtime_error.h"
#include "script/vm/key_codes.h"

namespace {

// Key puts this in the high word, so a value without a second key begins with 0xFFFF.
constexpr uint16_t kNone = kNoAlternateKey;

// Names must be in upper case, because they are compared with labels that are already upper-cased.
struct NamedKey {
  const char *name;
  uint16_t primary;
  // A second key such as 0x0353 is Ctrl (0x200) plus Shift (0x100) plus 'S' (0x53), the same form
  // ParseCtrlLabel builds for a letter. CtrlLetterAlternate relies on that match.
  uint16_t alternate;
};

// Row i has the display text kFirstKeyNameText + i. The alternates are the
// WordStar control letters of the same movement (Ctrl+S left, Ctrl+D right).
constexpr NamedKey kKeyNames[] = {
    {"LEFTARROW", 0x0025, 0x0353}, {"RIGHTARROW", 0x0027, 0x0344}, {"UPARROW", 0x0026, 0x0345},
    {"DNARROW", 0x0028, 0x0358},   {"HOME", 0x0024, 0x035A},       {"END", 0x0023, 0x0342},
    {"PGUP", 0x0021, 0x0352},      {"PGDN", 0x0022, 0x0343},       {"DEL", 0x002E, 0x0347},
    {"BACKSPACE", 0x0008, kNone},  {"INS", 0x002D, 0x0356},        {"TAB", 0x0009, 0x0349},
    {"BACKTAB", 0x0109, kNone},    {"SPACEBAR", 0x0020, kNone},    {"ESC", 0x001B, kNone},
    {"ENTER", 0x000D, 0x034D},     {"DN", 0x0028, 0x0358},         {"UP", 0x0026, 0x0345},
    {"BACK", 0x0008, kNone},
};
// The row order of kKeyNames is tied to the resource numbers: PGDN is row 7 and takes text 32818.
// A row inserted in the middle would shift the texts of all rows after it.
constexpr UINT kFirstKeyNameText = 32811;

constexpr NamedKey kCtrlKeyNames[] = {
    {"LEFTARROW", 0x0225, 0x0341}, {"RIGHTARROW", 0x0227, kNone}, {"TAB", 0x0209, kNone},
    {"HOME", 0x0224, kNone},       {"END", 0x0223, kNone},        {"PGUP", 0x0221, kNone},
    {"PGDN", 0x0222, kNone},       {"BACKSPACE", 0x0208, kNone},
};

constexpr NamedKey kShiftKeyNames[] = {
    {"TAB", 0x0109, kNone},       {"HOME", 0x0124, kNone},  {"END", 0x0123, kNone},
    {"PGDN", 0x0122, kNone},      {"PGUP", 0x0121, kNone},  {"LEFTARROW", 0x0125, kNone},
    {"RIGHTARROW", 0x0127, kNone}, {"UPARROW", 0x0126, kNone}, {"UP", 0x0126, kNone},
    {"DNARROW", 0x0128, kNone},   {"DN", 0x0128, kNone},
};

// The display texts of the modifier prefixes.
struct Prefix {
  std::string_view text;
  UINT displayText;
};
// Only the "+" forms are listed, so "CTRL-S" passes to the display text unchanged although the
// parser accepts it.
constexpr Prefix kDisplayPrefixes[] = {{"CTRL+", 32800}, {"SHIFT+", 32801}, {"ALT+", 32802}};

// A cut label still has 20 characters, more than the longest accepted form (SHIFT-RIGHTARROW has
// 16), so cutting cannot turn a long text into a valid key.
constexpr size_t kLabelLimit = 20;

// `primary` must fit in 16 bits or it would run into the alternate: 0x0025 with 0x0353 gives
// 0x03530025.
uint32_t Key(uint32_t primary, uint32_t alternate = kNone) { return primary | alternate << 16; }

// The result points into the table itself, which lets KeyNameToDisplayText work out the row number
// by subtraction.
template <size_t N>
const NamedKey *FindName(const NamedKey (&names)[N], std::string_view name) {
  for (const NamedKey &key : names)
    if (name == key.name) return &key;
  return nullptr;
}

template <size_t N>
std::optional<uint32_t> NamedKeyValue(const NamedKey (&names)[N], std::string_view name) {
  if (const NamedKey *key = FindName(names, name)) return Key(key->primary, key->alternate);
  return std::nullopt;
}

// The size test keeps the index in range and refuses a bare "CTRL"; "CTRL-" passes and leaves the
// caller an empty rest.
bool StartsWithEither(std::string_view text, std::string_view word) {
  return text.size() > word.size() && text.starts_with(word) &&
         (text[word.size()] == '-' || text[word.size()] == '+');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

// "F" and a number: the number (99 for more than two digits, which no
// function key has); none for other texts.
std::optional<int> FunctionKeyNumber(std::string_view text) {
  if (text.size() < 2 || text[0] != 'F') return std::nullopt;
  if (!std::all_of(text.begin() + 1, text.end(), IsDigit)) return std::nullopt;
  // The length test comes before std::stoi, so a long run of digits cannot overflow it. "F01"
  // gives 1, while "F100" gives 99 and is then refused by FunctionKey.
  return text.size() > 3 ? 99 : std::stoi(std::string(text.substr(1)));
}

// Function keys F1 to F10 only; `base` + n is the key value.
std::optional<uint32_t> FunctionKey(int number, uint32_t base) {
  // `base` is one below the F1 key, so Alt+F4 is 0x400 + 0x6F + 4 = 0x473. Callers return an empty
  // result at once, without trying the name tables.
  if (number < 1 || number > 10) return std::nullopt;
  return Key(base + uint32_t(number));
}

// A character through the key scan, `modifiers` added; a character no key
// types becomes a character key value.
uint32_t ScannedCharacter(char c, uint32_t modifiers) {
  // VkKeyScanA expects an ANSI character, so the label's character is converted first.
  char ansi = LocaleNativeToAnsi(c);
  SHORT scan = VkKeyScanA(ansi);
  if (scan == -1) return Key(kKeyCharacter | modifiers | static_cast<uint8_t>(ansi));
  // The scan's high byte has Shift, Ctrl and Alt in the same bits as a key value, so it needs no
  // translation: 'A' scans as 0x141.
  return Key(modifiers + static_cast<uint16_t>(scan));
}

// The alternate of Ctrl and a letter: the named key whose alternate it is.
uint32_t CtrlLetterAlternate(char letter) {
  // The Ctrl table is searched first: 'A' gives 0x341, which belongs to Ctrl+left arrow (0x225).
  // 'S' is found only in kKeyNames, as the left arrow.
  uint16_t ctrlLetter = uint16_t(0x300 + letter);
  for (const NamedKey &key : kCtrlKeyNames)
    if (key.alternate == ctrlLetter) return key.primary;
  for (const NamedKey &key : kKeyNames)
    if (key.alternate == ctrlLetter) return key.primary;
  return kNone;
}

std::optional<uint32_t> ParseAltLabel(std::string_view label) {
  std::string_view rest = label.substr(4);
  if (rest.size() == 1) {
    char c = rest[0];
    // Digits and letters use their character value as the virtual key, without the keyboard
    // layout. Letters also carry Shift, so ALT-X is 0x400 + 0x100 + 0x58 = 0x558.
    if (IsDigit(c)) return Key(kKeyAlt + uint8_t(c));
    if (IsLetter(c)) return Key(kKeyAlt + kKeyShift + uint8_t(c));
    return ScannedCharacter(c, kKeyAlt);
  }
  if (std::optional<int> number = FunctionKeyNumber(rest)) return FunctionKey(*number, kKeyAlt + VK_F1 - 1);
  // Alt with the minus key itself, as "ALT--" gives.
  if (rest == "MINUS") return Key(kKeyAlt + VK_OEM_MINUS);
  if (rest == "SPACEBAR") return Key(kKeyAlt + VK_SPACE);
  return NamedKeyValue(kKeyNames, label);
}

std::optional<uint32_t> ParseCtrlLabel(std::string_view label) {
  std::string_view rest = label.substr(5);
  if (rest.size() == 1) {
    char c = rest[0];
    if (IsDigit(c)) return Key(kKeyCtrl + uint8_t(c));
    if (IsLetter(c)) return Key(kKeyCtrl + kKeyShift + uint8_t(c), CtrlLetterAlternate(c));
    // Unlike Alt, Ctrl takes no other single characters, so "CTRL-;" is not recognised.
    return std::nullopt;
  }
  if (std::optional<int> number = FunctionKeyNumber(rest)) return FunctionKey(*number, kKeyCtrl + VK_F1 - 1);
  if (std::optional<uint32_t> key = NamedKeyValue(kCtrlKeyNames, rest)) return key;
  return NamedKeyValue(kKeyNames, label);
}

std::optional<uint32_t> ParseShiftLabel(std::string_view label) {
  std::string_view rest = label.substr(6);
  if (std::optional<int> number = FunctionKeyNumber(rest)) return FunctionKey(*number, kKeyShift + VK_F1 - 1);
  if (std::optional<uint32_t> key = NamedKeyValue(kShiftKeyNames, rest)) return key;
  return NamedKeyValue(kKeyNames, label);
}

std::optional<uint32_t> ParseUpperCaseLabel(std::string_view label, bool allowAlt) {
  // This must come before the function key test, so that "F" alone is the letter.
  if (label.size() == 1) return ScannedCharacter(label[0], 0);
  if (allowAlt && StartsWithEither(label, "ALT")) return ParseAltLabel(label);
  if (StartsWithEither(label, "CTRL")) return ParseCtrlLabel(label);
  if (std::optional<int> number = FunctionKeyNumber(label)) return FunctionKey(*number, VK_F1 - 1);
  if (StartsWithEither(label, "SHIFT")) return ParseShiftLabel(label);
  return NamedKeyValue(kKeyNames, label);
}

}  // namespace

uint32_t ParseKeyName(const char *label, bool allowAlt, bool quiet) {
  std::string upper(label, std::min(std::strlen(label), kLabelLimit));
  StringToUpper(upper.data());
  if (std::optional<uint32_t> key = ParseUpperCaseLabel(upper, allowAlt)) return *key;
  // The error carries the label as the caller wrote it, neither cut nor upper-cased.
  if (!quiet) RaiseErrorText(323, label);
  return 0;
}

void KeyNameToDisplayText(const char *label, char *buffer, int size) {
  // With size 0, size - 1 would become a huge unsigned limit for the copy below.
  if (size <= 0) return;
  std::string upper(label);
  StringToUpper(upper.data());
  std::string_view rest = upper;
  std::string text;
  // Passes repeat until one removes no prefix, so modifiers may come in any order.
  for (bool more = true; more;) {
    more = false;
    for (const Prefix &prefix : kDisplayPrefixes) {
      if (rest.starts_with(prefix.text)) {
        text += LoadResString(prefix.displayText);
        rest.remove_prefix(prefix.text.size());
        more = true;
      }
    }
  }
  const NamedKey *named = rest.size() > 1 && rest[0] != 'F' ? FindName(kKeyNames, rest) : nullptr;
  // Upper-casing keeps the length, so the unread rest starts at the same offset in `label`: for
  // "ctrl+s" that is 6 - 1 = 5, and the small "s" is kept.
  if (named)
    text += LoadResString(kFirstKeyNameText + UINT(named - kKeyNames));
  else
    text.append(label + (upper.size() - rest.size()));  // the rest as it was written
  size_t length = std::min(text.size(), size_t(size - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}
