// The texts of a Koral lock field (40 bytes at most: a change counter, the
// time and date the lock was taken and the holder's name): what a refused
// lock reports about whoever holds it, for the table driver and the rowset
// alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kLockFieldBytes = 40;

// Kind modulo 3: 0 the time ("hh:mm:ss"), 1 the date in the date format
// (empty when the field holds none), 2 the holder's name without trailing
// blanks.
std::string LockFieldText(const uint8_t *field, int kind);
