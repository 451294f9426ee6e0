// Writing and reading the 20-byte stored form of constant cells. Addresses
// are never written: word 0 of a string, date or null (the shared objects)
// and the text pointer are stored as 0 and restored on reading.
#include "foundation/stored_cell.h"

#include <cstring>

namespace {
// The four 32-bit payload words fill bytes 0 to 15; these single bytes follow them.
constexpr size_t kTagOffset = 16;
constexpr size_t kReservedOffset = 17;
constexpr size_t kMarksOffset = 18;
constexpr size_t kReadOnlyOffset = 19;

// Lowest byte first whatever the machine's order: 0x1234 is written as 34 12 00 00.
void Put32(uint8_t *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Get32(const uint8_t *at) {
  uint32_t value = 0;
  // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does not run
  // into a sign bit.
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
  return value;
}

uint32_t Word(const uint8_t *in, int n) { return Get32(in + 4 * n); }

// Tags whose only payload is word 0 as a number.
bool IsWordTag(uint8_t tag) {
  switch (tag) {
    case TAG_RAW: case TAG_INT: case TAG_LOGICAL: case TAG_NAMEREF: case TAG_BLANK_INT:
    case TAG_BLANK_FLOAT: case TAG_BLANK_LOGICAL: case TAG_BLANK_FUNCTION: case TAG_BLANK:
      return true;
    default:
      return false;
  }
}
}  // namespace

bool IsStorableTag(uint8_t tag) {
  return IsWordTag(tag) || CVar::IsDateTag(tag) || tag == TAG_FLOAT || tag == TAG_STRING || tag == TAG_FUNCTION ||
         tag == TAG_NULL || tag == TAG_BLANK_POINTER_PAIR;
}

// Refused cells leave the output untouched, because both checks come before the memset.
bool StoreCell(const CVar &cell, uint8_t out[kStoredCellSize]) {
  uint8_t tag = cell.tag;
  if (!IsStorableTag(tag)) return false;
  // A bound object is an address, which has no stored form.
  if (tag == TAG_FUNCTION && cell.w12.bound.object) return false;
  std::memset(out, 0, kStoredCellSize);
  if (IsWordTag(tag)) {
    Put32(out, static_cast<uint32_t>(cell.w0.n));
  } else if (tag == TAG_FLOAT) {
    // These ten bytes are copied in memory order, unlike the words, and LoadCell copies the same
    // ten back.
    std::memcpy(out, &cell, 10);
  } else if (tag == TAG_FUNCTION) {
    // The 16-bit cast stops sign extension: -2 is stored as FE FF 00 00, and LoadCell narrows it
    // back to -2.
    Put32(out, static_cast<uint16_t>(CVar::GetFunctionIndex(cell)));
  } else if (CVar::IsDateTag(tag)) {
    const DatePair *pair = CVar::DatePairOf(cell);
    Put32(out + 4, static_cast<uint32_t>(pair->day));
    Put32(out + 8, static_cast<uint32_t>(pair->ms));
  } else if (tag == TAG_STRING) {
    // Only the length is stored; the characters must be kept elsewhere and handed to LoadCell as
    // its text.
    Put32(out + 8, static_cast<uint32_t>(CVar::TextRecordOf(cell)->length));
  }
  out[kTagOffset] = tag;
  out[kReservedOffset] = cell.reserved;
  out[kMarksOffset] = cell.marks & kMarkTextNotOwned;
  out[kReadOnlyOffset] = cell.readOnly;
  if (tag == TAG_STRING || tag == TAG_NULL || tag == TAG_BLANK_POINTER_PAIR) out[kMarksOffset] = kMarkTextNotOwned;
  return true;
}

bool LoadCell(const uint8_t in[kStoredCellSize], const char *text, CVar &cell) {
  uint8_t tag = in[kTagOffset];
  if (!IsStorableTag(tag)) return false;
  // From here on a failure leaves the cell reset, while an unknown tag leaves it as it was.
  cell = CVar{};
  if (IsWordTag(tag)) {
    cell.w0.n = static_cast<int32_t>(Word(in, 0));
    cell.tag = tag;
  } else if (tag == TAG_FLOAT) {
    std::memcpy(&cell, in, 10);
    cell.tag = tag;
  } else if (tag == TAG_FUNCTION) {
    auto nameId = static_cast<int16_t>(Word(in, 0) & 0xFFFF);
    // Index 0 is refused here although StoreCell does not check for it.
    if (nameId == 0) return false;
    CVar::SetFunctionRef(cell, nameId, nullptr);
  } else if (CVar::IsDateTag(tag)) {
    CVar::SetDateTimeConst(cell, static_cast<int32_t>(Word(in, 1)), static_cast<int32_t>(Word(in, 2)));
    // Set again after the call, so that whichever date tag was stored is the one restored.
    cell.tag = tag;
  } else if (tag == TAG_STRING) {
    int32_t length = static_cast<int32_t>(Word(in, 2));
    // A null text fails even when the length is 0.
    if (!text || length < 0) return false;
    CVar::SetStringRef(cell, text, length);
  } else if (tag == TAG_NULL) {
    CVar::SetBlank(cell, TAG_NULL, 0);
  } else {
    CVar::SetBlankPointerPair(cell);
  }
  // Copied last, once the branches above have finished building the cell.
  cell.reserved = in[kReservedOffset];
  cell.readOnly = in[kReadOnlyOffset];
  return true;
}

// Does not look at the tag: word 2 is a length only for a string, and for a date it holds the
// milliseconds.
int32_t StoredTextLength(const uint8_t in[kStoredCellSize]) { return static_cast<int32_t>(Word(in, 2)); }
