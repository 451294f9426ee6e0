// Field values in Paradox records. Numbers, dates and times are stored
// big-endian with the sign bit flipped (doubles: negative values have every
// bit inverted), BCD as 32 digits after a sign-and-scale byte, so that an
// all-zero field is blank and every non-alpha key compares as bytes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/src/paradox/px_header.h"

class LanguageDriver;

// Where a BLOB field's value lives: offset 0 means all of it is in the
// leader; otherwise the low byte of offset is the entry of a suballocated
// block (0xFF: a block of its own) and the rest the block's place in the .MB.
struct PxBlobRef {
  uint32_t offset = 0;
  uint32_t length = 0;
  uint16_t modification = 0;
};

bool PxIsBlank(const PxField &f, const uint8_t *record);
void PxPutBlank(const PxField &f, uint8_t *record);

// Short, Long, AutoIncrement, Date (days from 1 January of year 1 as day 1)
// and Time (milliseconds since midnight); kEngValueOutOfRange when the
// value does not fit (the smallest value of each width stands for blank).
int64_t PxGetInteger(const PxField &f, const uint8_t *record);
void PxPutInteger(const PxField &f, uint8_t *record, int64_t value);
// Number, Currency and Timestamp (milliseconds from day 1 of the date count).
double PxGetDouble(const PxField &f, const uint8_t *record);
void PxPutDouble(const PxField &f, uint8_t *record, double value);
bool PxGetLogical(const PxField &f, const uint8_t *record);
void PxPutLogical(const PxField &f, uint8_t *record, bool value);
// BCD as decimal text with the field's digits after the point ("-12.34").
std::string PxGetBcd(const PxField &f, const uint8_t *record);
void PxPutBcd(const PxField &f, uint8_t *record, const std::string &text);
// Alpha and Bytes: the bytes up to the first zero (alpha) or all (bytes);
// kEngValueOutOfRange when longer than the field.
std::string PxGetText(const PxField &f, const uint8_t *record);
void PxPutText(const PxField &f, uint8_t *record, const std::string &value);

PxBlobRef PxGetBlobRef(const PxField &f, const uint8_t *record);
void PxPutBlobRef(const PxField &f, uint8_t *record, const PxBlobRef &ref);

// Orders two records by the header's key fields (the first `fields` of
// them, the last of those on its first `lastLength` bytes when given): alpha
// fields by the language driver's weights, everything else by its bytes;
// the indexed fields of a descending index the other way round.
int PxCompareKeys(const PxHeader &h, const LanguageDriver &driver, const uint8_t *a, const uint8_t *b,
                  size_t fields = SIZE_MAX, uint16_t lastLength = 0);
