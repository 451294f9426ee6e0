// The 8-byte typed header that Koral binary fields (and graphic fields,
// subtype 26) start with: {u16 1, u16 stored type, u32 length of the data
// that follows}. Every reader that skips it asks IsBinaryHeader first, so
// data written without one (by other programs or by older builds) is read
// whole, never cut by 8 bytes.
#pragma once

#include <cstdint>

struct EngineFieldDescriptor;

constexpr uint32_t kBinaryHeaderSize = 8;
// A Koral binary field in the table's own record layout.
constexpr uint16_t kKoralBinaryType = 521;
// The binary types scripts see for a sound and an image.
constexpr uint16_t kBinaryTypeSound = 0x8000;
constexpr uint16_t kBinaryTypeImage = 0x8001;

// Koral binary fields in their own layout and logical BLOB fields of
// subtype 26 (graphic; a Koral binary field read in the logical layout).
bool CarriesBinaryHeader(const EngineFieldDescriptor &field);

// Stored codes 0x7FFF and up are user types (code - 0x7FFF); 0x100 is an
// image, 0x400 a sound; other codes are seen as they are.
uint16_t BinaryTypeOfStored(uint16_t stored);
uint16_t StoredOfBinaryType(uint16_t type);
// The stored type of data that starts with `head`: a RIFF WAVE sound is a
// sound, anything else 0.
uint16_t DetectStoredType(const uint8_t *head, uint32_t count);
// Whether the first 8 bytes of data `size` bytes long are its header: the
// leading word is 1 and the length covers exactly the rest.
bool IsBinaryHeader(const uint8_t *head, uint32_t size);
uint16_t StoredTypeOf(const uint8_t *head);
void PutBinaryHeader(uint8_t *head, uint16_t stored, uint32_t length);
