// The engine calls that name whole tables (rename, delete, copy, empty,
// create, restructure, and the list cursors of a table's family, integrity
// links and validity checks), with the names converted for the database.
// Each answers the engine's result, or 9987 without calling the engine
// when a name cannot be represented in the database's set.
#pragma once

#include <cstdint>

#include "data/engine/engine_calls.h"

uint16_t RenameTableWithCharset(ENGHandle database, const char *oldName, const char *driverType,
                                const char *newName);
uint16_t DeleteTableWithCharset(ENGHandle database, const char *table, const char *driverType);
// A table replaced by one made beside it: step 0 names the scratch table
// to make (kEngineNameLength bytes, in the program's set), 1 puts it in
// the table's place, 2 removes it.
constexpr uint16_t kReplaceBegin = 0, kReplacePutInPlace = 1, kReplaceAbandon = 2;
uint16_t ReplaceTableWithCharset(ENGHandle database, const char *table, const char *driverType, uint16_t step,
                                 char *scratchName);
uint16_t CopyTableWithCharset(ENGHandle database, uint16_t overwrite, const char *source, const char *driverType,
                              const char *destination);
// By the cursor (no name converted) when one is given, else by name.
uint16_t EmptyTableWithCharset(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType);
uint16_t CreateTableWithCharset(ENGHandle database, uint16_t overwrite, const EngineTableDescriptor &descriptor);
// The descriptors' table names and `saveAs` for the database; the key
// violation and problem table buffers (261 bytes, either may be null) go
// in the OEM set and come back in the program's. `keepBackups`: a Koral
// table keeps its old files under backup names.
uint16_t RestructureTableWithCharset(ENGHandle database, uint16_t count, const EngineTableDescriptor *descriptors,
                                     const char *saveAs, char *keyViolationTable, char *problemTable,
                                     uint16_t keepBackups = 0);
uint16_t OpenFamilyListWithCharset(ENGHandle database, const char *table, const char *driverType, ENGHandle *list);
uint16_t OpenIntegrityListWithCharset(ENGHandle database, const char *table, const char *driverType,
                                      ENGHandle *list);
uint16_t OpenValidityListWithCharset(ENGHandle database, const char *table, const char *driverType,
                                     ENGHandle *list);
