// The stored form of a value cell: 20 bytes, little-endian, as the constant
// pools of object files hold it. Words 0 to 3 at offsets 0, 4, 8 and 12, the
// tag at 16, a reserved byte at 17, the marks at 18 and the read-only byte at
// 19. Only constants are stored: values that hold no address. A string
// constant's text is not in the cell; the pool keeps it (with a NUL) just
// below the cell, and the cell's word 2 gives its length.
#pragma once

#include "foundation/var.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kStoredCellSize = 20;

// Whether values of the tag can be stored: raw and integer words, floats,
// logicals, name ids, dates and times, string constants, null and the blanks
// that hold nothing.
bool IsStorableTag(uint8_t tag);
// Writes the cell's stored form; false (and nothing written) for a value that
// cannot be stored: a tag that is not storable, or a function reference bound
// to an object.
bool StoreCell(const CVar &cell, uint8_t out[kStoredCellSize]);
// Makes a fresh cell (holding no reference) the value of a stored form. A
// string constant's text is `text`; dates and times come back inline. False
// for a stored form that no constant has.
bool LoadCell(const uint8_t in[kStoredCellSize], const char *text, CVar &cell);
// The length of a stored string constant's text (word 2).
int32_t StoredTextLength(const uint8_t in[kStoredCellSize]);
