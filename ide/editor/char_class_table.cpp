// The character-class table of the internal set. A character's letter class
// is that of the character it becomes in the Windows set, so a DOS code page's
// accented capitals count as upper case as their Windows twins do.
#include "ide/editor/char_class_table.h"

#include "foundation/locale.h"

namespace editor {
namespace {

uint8_t charClassesOfInternalSet[256];
bool charClassesBuilt = false;

}  // namespace

void ReloadCharClassTable() {
  for (int code = 0; code < 256; ++code) {
    char c = static_cast<char>(code);
    uint8_t bits = 0;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') bits |= kCharClassBlank;
    if (c >= '0' && c <= '9') {
      bits |= kCharClassDigit;
    } else if (code >= 0x20) {
      char windows = code < 0x80 ? c : LocaleInternalToWindows(c);
      if (CharIsUpper(windows)) bits |= kCharClassUpper;
      else if (CharIsAlpha(windows)) bits |= kCharClassOtherLetter;
    }
    charClassesOfInternalSet[code] = bits;
  }
  charClassesBuilt = true;
}

const uint8_t *CharClassTable() {
  if (!charClassesBuilt) ReloadCharClassTable();
  return charClassesOfInternalSet;
}

}  // namespace editor
