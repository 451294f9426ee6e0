// The engine calls that name databases, aliases and passwords, with their
// texts in the OEM set the engine keeps them in and the texts it returns
// back in the program's set. Each answers the engine's result, or 9987
// without calling the engine when a text cannot be represented.
#pragma once

#include <cstdint>

#include "data/engine/engine_calls.h"

uint16_t OpenDatabaseWithCharset(const char *name, const char *type, uint16_t mode, uint16_t shareMode,
                                 const char *password, uint16_t parameterCount,
                                 const EngineFieldDescriptor *parameters, const void *values, ENGHandle *database);
// The database a cursor belongs to (32 bytes) and its driver type; either
// may be null.
uint16_t Ordinal866WithCharset(ENGHandle cursor, char *databaseName, char *driverType);
// A database of the given kind (4: the session's standard database) by name.
uint16_t Ordinal1073WithCharset(uint16_t kind, const char *name, ENGHandle *database);
// The alias's name and description (its path or connection text) come
// back in the program's set.
uint16_t GetDatabaseDescriptionWithCharset(const char *alias, EngineDatabaseDescription &description);
uint16_t AddPasswordWithCharset(const char *password);
