// The code editor's colour element: how one kind of source text (comments,
// strings, reserved words...) is drawn. The settings store reads and writes
// it as seven numbers; what each field means to the painting is the code
// editor's.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
// 13 bytes, packed: the editor keeps tables of these (37 per scheme).
struct ColorElement {
  uint8_t bold;
  uint8_t italic;
  uint8_t underline;
  uint32_t foreground;       // a Windows colour reference
  uint32_t background;
  uint8_t useSystemText;     // the system's window-text colour instead of foreground
  uint8_t useSystemWindow;   // the system's window colour instead of background

  bool operator==(const ColorElement &) const = default;
};
#pragma pack(pop)
static_assert(sizeof(ColorElement) == 13);
