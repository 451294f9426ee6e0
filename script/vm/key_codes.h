// Key values and xBase key codes. A key value is the program's own word for
// a keystroke: a virtual key with the shift state in the byte above it, as
// the key scan answers, and in the high word an alternate key for labels
// that stand for two keys. The xBase key functions of scripts see keys as
// signed key codes instead: characters, control codes, and negative codes
// for function and Alt keys. These two functions convert between them.
#pragma once

#include <cstdint>

// The low word: bits 0-7 the virtual key, or a character when both bits of
// kKeyCharacter are set; then the shift state.
constexpr uint32_t kKeyShift = 0x100;
constexpr uint32_t kKeyCtrl = 0x200;
constexpr uint32_t kKeyAlt = 0x400;
constexpr uint32_t kKeyCapsLock = 0x800;
constexpr uint32_t kKeyCharacter = 0x3000;
// The high word of a key value without an alternate key.
constexpr uint32_t kNoAlternateKey = 0xFFFF;

// Key codes of keys that give no character, and of a dead key.
constexpr int32_t kKeyCodeNoCharacter = -32000;
constexpr int32_t kKeyCodeDeadKey = -32001;

// The xBase key code of a key value. Characters are the character the key
// types under its Shift, Ctrl and Caps Lock state, in the table character
// set, minus 500 with Alt; the function keys, the navigation keys and a few
// others have codes of their own. The value 0 gives 0.
int32_t KeyValueToKeyCode(uint32_t keyValue);

// A key value that gives the key code back (without an alternate key). Where
// several keys give one code, the keys with codes of their own win over the
// keys that type the code as a character (19 is the left arrow rather than
// Ctrl+S), and those over Ctrl letters and digits. A character no key types
// becomes a character key value. A code no key gives, and 0, give a key
// value whose low word is 0.
uint32_t KeyValueFromCode(int32_t code);
