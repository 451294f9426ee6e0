// How much of a caller's search key compares: the one reading of the
// (fields, partial length) pair that every seek, key comparison and key
// range of every table kind shares.
#pragma once

#include <cstddef>
#include <cstdint>

// `whole` key fields compare in full; with a partial length the field after
// them compares on its first `partial` bytes. No fields and no partial
// length mean the whole key.
struct KeyShape {
  size_t whole = 0;
  uint16_t partial = 0;
  size_t Compared() const { return whole + (partial ? 1 : 0); }
};

// Reads the pair for an order of `keyFields` fields. A partial length names
// the field after the whole ones, which must be one of the key's
// (kEngValueOutOfRange otherwise).
KeyShape ReadKeyShape(size_t keyFields, uint16_t fields, uint16_t partial);
