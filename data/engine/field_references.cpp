// The field-reference builder that table drivers and rowsets share.
#include "data/engine/field_references.h"

#include <cstring>

#include "data/engine/dbf_rights.h"
#include "foundation/runtime_settings.h"

namespace {

uint16_t DisplayWidth(const EngineFieldDescriptor &descriptor) {
  switch (descriptor.type) {
    case 2:
    case 10:
    case 517: return 8;
    case 3:
    case 515:
    case 520:
    case 521: return 10;
    case 5:
    case 12: return 6;
    case 6:
    case 13: return 11;
    case 7:
    case 8: return descriptor.subtype == 21 ? 15 : 20;
    case 11: return 17;
    case 516: return 3;
    default: return static_cast<uint16_t>(descriptor.units1);
  }
}

bool IsNumericTag(uint8_t tag) {
  return tag == 5 || tag == 6 || tag == 7 || tag == 8 || tag == 12 || tag == 13 || tag == 21 || tag == 22;
}

bool IsBlobTag(uint8_t tag) { return tag == 3 || tag == 26; }

uint8_t BlobKind(uint16_t code) {
  switch (code) {
    case 22:
    case 515: return 1;
    case 23:
    case 26:
    case 28:
    case 521:
    case 522: return 2;
    case 25:
    case 27:
    case 520: return 4;
    case 24: return 5;
    default: return 0;
  }
}

uint8_t DisplayDecimals(const EngineFieldDescriptor &descriptor, uint16_t width) {
  const int decimals = descriptor.units2;
  if (decimals == 0) return 0;
  if (decimals < width) return static_cast<uint8_t>(decimals);
  const int standard = GetRuntimeSettings().decimals;
  return static_cast<uint8_t>(standard < width ? standard : 0);
}

}  // namespace

uint8_t NativeTypeTag(uint16_t type) {
  switch (type) {
    case 513: return 25;
    case 514: return 21;
    case 515:
    case 520:
    case 521: return 26;
    case 516: return 23;
    case 517: return 24;
    case 518: return 22;
    case 519: return 16;
    default: return 0;
  }
}


void BuildFieldReference(CVar &cell, const EngineFieldDescriptor &descriptor, bool koral, int16_t slot,
                         uint16_t number, bool readOnly) {
  CVar::Init(cell);
  const uint8_t tag = koral ? NativeTypeTag(descriptor.type) : static_cast<uint8_t>(descriptor.type);
  const uint16_t width = DisplayWidth(descriptor);
  const uint8_t decimals = IsNumericTag(tag) ? DisplayDecimals(descriptor, width) : 0;
  CVar::SetFieldRef(cell, tag, slot, width, decimals);
  auto *bytes = reinterpret_cast<uint8_t *>(&cell);
  const int16_t noSymbol = -1;
  std::memcpy(bytes + 2, &noSymbol, 2);
  // A protected table's field the user may only read carries right 1 (31
  // is every right; unprotected tables leave the word 0).
  uint8_t flagBits = readOnly || descriptor.rights == kFieldRightReadOnly ? 1 : 0;
  if (IsBlobTag(tag)) flagBits |= BlobKind(tag == 3 ? descriptor.subtype : descriptor.type) << 3;
  bytes[4] = flagBits;
  std::memcpy(bytes + 6, &number, 2);
  std::memcpy(bytes + 8, &descriptor.offset, 2);
}
