// The typed header of binary fields: its type codes, how data is told to
// carry one, and how one is written.
#include "data/engine/binary_header.h"

#include <cstring>

#include "data/engine/engine_calls.h"

namespace {

constexpr uint16_t kLogicalBlob = 3;
constexpr uint16_t kSubtypeGraphic = 26;
constexpr uint16_t kStoredImage = 0x100;
constexpr uint16_t kStoredSound = 0x400;
constexpr uint16_t kFirstUserCode = 0x7FFF;

// Built byte by byte, low byte first, so neither the host's byte order nor the alignment of p
// matters: 34 12 reads as 0x1234.
uint16_t U16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t *p) { return U16(p) | (static_cast<uint32_t>(U16(p + 2)) << 16); }
void Put16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

bool CarriesBinaryHeader(const EngineFieldDescriptor &field) {
  return field.type == kKoralBinaryType || (field.type == kLogicalBlob && field.subtype == kSubtypeGraphic);
}

uint16_t BinaryTypeOfStored(uint16_t stored) {
  if (stored >= kFirstUserCode) return static_cast<uint16_t>(stored - kFirstUserCode);
  if (stored == kStoredImage) return kBinaryTypeImage;
  if (stored == kStoredSound) return kBinaryTypeSound;
  return stored;
}

// User types lie below 0x8000, so the sum cannot overflow 16 bits: type 5 is stored as 0x8004, and
// BinaryTypeOfStored turns that back into 5.
uint16_t StoredOfBinaryType(uint16_t type) {
  if (type < kBinaryTypeSound) return static_cast<uint16_t>(type + kFirstUserCode);
  if (type == kBinaryTypeSound) return kStoredSound;
  if (type == kBinaryTypeImage) return kStoredImage;
  return type;
}

// The count is tested first, so a head shorter than 10 bytes is never read past its end. Bytes 4
// to 7, the RIFF size, are not compared.
uint16_t DetectStoredType(const uint8_t *head, uint32_t count) {
  return count >= 10 && std::memcmp(head, "RIFF", 4) == 0 && head[8] == 'W' && head[9] == 'A' ? kStoredSound : 0;
}

// The size is that of the whole data, header included, and testing it first keeps the subtraction
// from wrapping below zero. Data of 108 bytes must state a length of 100.
bool IsBinaryHeader(const uint8_t *head, uint32_t size) {
  return size >= kBinaryHeaderSize && U16(head) == 1 && U32(head + 4) == size - kBinaryHeaderSize;
}

uint16_t StoredTypeOf(const uint8_t *head) { return U16(head + 2); }

// The length leaves out the 8 header bytes, as IsBinaryHeader expects.
void PutBinaryHeader(uint8_t *head, uint16_t stored, uint32_t length) {
  Put16(head, 1);
  Put16(head + 2, stored);
  Put16(head + 4, static_cast<uint16_t>(length));
  Put16(head + 6, static_cast<uint16_t>(length >> 16));
}
