// The program's character-class table: one byte of class bits for each
// character of the internal (OEM) set, which the editor's callbacks read for
// a view that keeps its text in that set. It follows the current locale.
#pragma once

#include <cstdint>

namespace editor {

enum CharClassBits : uint8_t {
  kCharClassBlank = 0x01,
  kCharClassDigit = 0x02,
  kCharClassUpper = 0x04,
  kCharClassOtherLetter = 0x08,  // lower case and letters without case
  kCharClassWord = kCharClassDigit | kCharClassUpper | kCharClassOtherLetter,
};

// 256 entries, built on first use.
const uint8_t *CharClassTable();
// Builds the table again from the locale now in force.
void ReloadCharClassTable();

}  // namespace editor
