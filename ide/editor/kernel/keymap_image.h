// The compiled key-map image, as stored in the key-map resources (type
// "BINARY") and written by velmo-keymap. Little-endian; offsets are byte
// offsets; the image is one block whose first word is its size.
//
//   0  uint16 size of the image        10 uint16 offset of the name table
//   2  uint16 format version (>= 2)    12 uint16 number of names
//   4  uint16 number of key maps       14 uint16 offset of the command-key table
//   6  uint16 offset of the code area  16 uint16 number of command-key entries
//   8  uint16 not used                 18 uint16 offset of the macro table  } from
//                                      20 uint16 number of macros           } version 3
//   then the key-map directory: {uint16 name index, uint16 offset of the
//   map's table area from the directory's start} per map.
//
// A table area is a run of 4-byte headers {uint16 offset of the entries from
// the area's start, uint16 entry count}: the map's own, then one for each
// prefix entry in depth-first order. Entries are 6 bytes {uint32 key code,
// uint16 offset into the code area}; the code byte 0xFF marks a prefix,
// anything else starts the byte code the key runs. The name table is N
// uint16 offsets counted from the table's own start (0: no name) of
// NUL-terminated names. Command keys: 10 bytes {uint16 name, uint32 first key,
// uint32 second key}. Macros: 4 bytes {uint16 name, uint16 code offset}.
#pragma once

#include <cstddef>
#include <cstdint>

namespace edit_kernel {

constexpr size_t kKeyMapHeaderV2 = 18;
constexpr size_t kKeyMapHeaderV3 = 22;
constexpr uint16_t kKeyMapLowestVersion = 2;
constexpr uint8_t kKeyMapPrefixCode = 0xFF;
constexpr size_t kKeyMapEntrySize = 6;
constexpr size_t kKeyMapCommandKeySize = 10;

// Field offsets of the header.
enum KeyMapHeaderField : size_t {
  kImageSize = 0,
  kImageVersion = 2,
  kImageMapCount = 4,
  kImageCodeArea = 6,
  kImageNameTable = 10,
  kImageNameCount = 12,
  kImageCommandKeys = 14,
  kImageCommandKeyCount = 16,
  kImageMacroTable = 18,
  kImageMacroCount = 20,
};

// Byte code of a binding.
enum MacroOpcode : uint8_t {
  kMacroNop = 0,
  kMacroCall = 1,        // int16 name index
  kMacroEnd = 2,
  kMacroDrop = 3,
  kMacroPushSmall = 4,   // 4-13 push 0-9
  kMacroPushInt = 14,    // int32
  kMacroPushText = 15,   // NUL-terminated text
  kMacroJump = 16,       // int16 offset from the offset's own address
  kMacroJumpIfNot = 17,  // result := !result, then jump when set
  kMacroJumpIf = 18,
  kMacroFirstInvalid = 19,
};

inline uint16_t ReadImageWord(const uint8_t *at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
inline uint32_t ReadImageLong(const uint8_t *at) {
  return static_cast<uint32_t>(at[0] | at[1] << 8 | at[2] << 16) | static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace edit_kernel
