// The lock field of Koral tables that carry one (`_KORALLOCK`, 8 to 24
// bytes): a change counter every write bumps, and who took the last lock
// and when, so that a process refused a lock can name the holder. Record 1's
// field names the holder of a table lock.
//
//   0 u16 change counter   2 hour  3 minute  4 second
//   5 year - 1900          6 month 7 day     8 user name, NUL-terminated
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/engine/src/koral/dbf_header.h"

// The index of the table's lock field, or -1 without one.
int LockFieldOf(const DbfHeader &header);

// Writes the holder and the time into a record's lock field, keeping its
// counter. The year byte is always the year less 1900, so 2000 and later
// read back as values from 100 on.
void StampLockHolder(const DbfField &field, uint8_t *record, const std::string &user, std::time_t when);

// Gives the record about to be written the lock field now stored, with its
// counter one higher: a caller's buffer cannot change the field.
void CarryLockField(const DbfField &field, const uint8_t *stored, uint8_t *record);

// The name written as holder: the session's logon user, else the account
// the process runs as.
std::string LockHolderName();
