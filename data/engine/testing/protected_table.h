// A security database and a protected Koral table, and a Paradox table shut
// by a password, for the tests of this floor and above: users ANNA (level 3) and BOB (level 5) of group SALES,
// and "staff" (NAME, SALARY; records Ann 100 and Bob 200) readable up to
// level 5, changed and extended up to level 3, deleted from at level 1, with
// SALARY read-only at level 3 and hidden from level 4 on. Passwords are the
// upper-cased texts scripts log on with: "ANNA-PASS-1", "BOB-PASS-1".
#pragma once

#include <cstdint>
#include <string>

#include "data/engine/engine_calls.h"

// Writes staff.dbf into the directory (which must be the current session's)
// and DBSYSTEM.DB at the given Windows name, then protects the table.
// Answers whether every step succeeded.
bool MakeProtectedStaffTable(const std::string &linuxDirectory, const std::string &systemPath);

// Creates the Paradox table `name` (one field, ID) in the database, shut by
// the password. Answers the engine's result.
uint16_t MakePasswordParadoxTable(ENGHandle database, const char *name, const char *password);
