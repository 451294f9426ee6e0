// Little-endian words in byte buffers. The p-code's operands, its stored
// constants and every number of an object file are kept in this order,
// whatever the host's.
#pragma once

#include <cstdint>

inline void PutU16(uint8_t *at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
inline void PutU32(uint8_t *at, uint32_t value) {
  PutU16(at, static_cast<uint16_t>(value));
  PutU16(at + 2, static_cast<uint16_t>(value >> 16));
}
inline uint16_t GetU16(const uint8_t *at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
inline uint32_t GetU32(const uint8_t *at) { return GetU16(at) | (static_cast<uint32_t>(GetU16(at + 2)) << 16); }
