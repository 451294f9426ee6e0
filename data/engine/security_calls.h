// The engine's security-system calls (the security database, its users,
// logons and table rights) with their texts converted: paths for the
// standard database, user records, logon texts and rights groups between
// the program's set and the OEM set. Each answers the engine's result, or
// 9987 without calling the engine when a text cannot be represented.
#pragma once

#include <cstdint>

#include "data/engine/engine_calls.h"

// Creates the security database with its administrator password.
uint16_t CreateSystemWithCharset(const char *systemPath, const char *adminPassword, uint16_t flag);
// Opens it; a null password asks for user access.
uint16_t OpenSystemWithCharset(const char *systemPath, const char *adminPassword, ENGHandle *system);
uint16_t CheckLogonWithCharset(const char *group, const char *user, const char *password);
// User `number`, or with 0 the user whose logon the record's user, group
// and password name; the record's texts go in and come back converted.
uint16_t GetUserWithCharset(ENGHandle system, uint16_t number, EngineSystemUser &user);
uint16_t PutUserWithCharset(ENGHandle system, const EngineSystemUser &user);
uint16_t UpdateUserWithCharset(ENGHandle system, const EngineSystemUser &user, uint16_t flag);
uint16_t DeleteUserWithCharset(ENGHandle system, const EngineSystemUser &user);
// A table's rights written and read; the rights' group is converted both
// ways, the field-rights lists are the caller's.
uint16_t Ordinal390WithCharset(ENGHandle system, const char *table, const EngineTableRights &rights);
uint16_t Ordinal391WithCharset(ENGHandle system, const char *table, EngineTableRights &rights);
