// The key-map source format and its compiler into the image the macro
// engine loads (keymap_image.h), and the listing of an image.
//
//   # a comment to the end of the line
//   version 3;                      # optional: 3 (the default) or 2 (no macros)
//   keymap Editor {
//     Left: CursorLeft;             # a key and what it runs, up to the ';'
//     Shift+Left: ExtendBlockBeg CursorLeft ExtendBlockEnd HighlightBlock;
//     Ctrl+K {                      # a prefix: the keys typed after Ctrl+K
//       B: SetBlockBeg;
//     }
//     Alt+D: if InqValidBlock { DeleteBlock } ;
//   }
//   macro MarkLine: LeftOfLine SetBlockBeg RightOfLine SetBlockEnd;
//
// Keys: optional modifiers Shift+, Ctrl+, Alt+, then a named key (Left,
// Right, Up, Down, Home, End, PgUp, PgDn, Insert, Delete, Enter, Backspace,
// Tab, Esc, Space, F1 to F24, KeypadStar, KeypadPlus, KeypadMinus), a letter
// or digit, a character in single quotes ('"', ';'), or a key code in
// hexadecimal (0x800074). A key gets the code the keyboard frame makes of
// that keystroke on the US layout: a plain or shifted character is the
// character, Ctrl with a letter its control character (Ctrl+C is 0x03).
//
// A body is a run of statements: a command name, a command with arguments
// (numbers or "texts", pushed with their count and dropped after the call),
// `if Command { ... }` (runs the block when the command sets the result flag)
// and `unless Command { ... }`. A macro named earlier in the source runs in
// place where a body names it.
//
// The command-key table lists, for each command that some key or two-key
// sequence runs on its own (the first such in the source), those keys.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace edit_kernel {

class KeyMapSourceError : public std::runtime_error {
 public:
  KeyMapSourceError(int line, const std::string &message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line(line) {}
  int line;
};

// The image of a source; throws KeyMapSourceError.
std::vector<uint8_t> CompileKeyMapSource(const std::string &source);

// The key code of a key text ("Ctrl+Shift+Left"); throws std::invalid_argument.
uint32_t ParseKeyText(const std::string &text);
// A key code as the source writes it.
std::string KeyCodeText(uint32_t key);

// The listing of an image: maps with their keys and byte code, prefixes,
// macros and command keys; throws std::runtime_error for an image the
// engine would refuse.
std::string ListKeyMapImage(const std::vector<uint8_t> &image);

}  // namespace edit_kernel
