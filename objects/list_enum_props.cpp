// The operations every plain list's member enumeration shares.
#include "objects/list_enum_props.h"

#include "objects/scratch_text.h"

namespace {
// The size of the shared text that NameText fills.
constexpr size_t kListEnumPropsScratchTextSize = 255;
}  // namespace

void CListEnumProps::GetParameterText(char *buffer, size_t size) {
  if (size > 0) buffer[0] = '\0';
}

void CListEnumProps::ValueOp(CVar &cell, int set) {
  if (set)
    PutValue(cell);
  else
    GetValue(cell);
}

const char *CListEnumProps::NameText() {
  char *text = ScratchText(kListEnumPropsScratchTextSize);
  GetName(text, kListEnumPropsScratchTextSize);
  return text;
}
