// Property ids read and set through EngineGetProperty / EngineSetProperty,
// by the kind of handle they belong to (the second byte of the id names the
// kind: 02 session, 04 database, 05 cursor, 06 statement).
#pragma once

#include <cstdint>

enum : uint32_t {
  // Sessions.
  kPropSessionNetDirectory = 0x20002,   // text 261; stored and reported, no effect on locking
  kPropSessionDefaultDriver = 0x20004,  // "KORAL", "PARADOX" or ""
  kPropSessionLogonGroup = 0x20005,     // text 8
  kPropSessionLogonUser = 0x20006,      // text 8
  kPropSessionLogonPassword = 0x20007,  // text 16; never logged
  kPropSessionSystemPath = 0x20008,     // full OEM path of the security database
  // Databases.
  kPropDatabaseType = 0x40002,          // "STANDARD" for directories
  kPropDatabaseDefaultDriver = 0x40003,
  kPropDatabaseServerMessages = 0x40004,
  kPropCursorFileName = 0x50004,        // text 261, the full Windows name
  kPropCursorTranslationMode = 0x50005, // 0 physical field types, 2 logical
  kPropCursorLastUpdate = 0x50008,      // timestamp (double) whose year is years since 1900
  kPropCursorDeletedVisible = 0x50009,  // u16, 1 = deleted records are visible
  kPropCursorLanguageDriver = 0x5000A,  // text 32; settable on text tables only
  kPropCursorExactCompare = 0x02050001, // u16, 0 = compare keys and texts exactly (SET EXACT)
  kPropCursorPackInPlace = 0x02050002,  // set to 1: pack the Koral table now (exclusive use)
  kPropCursorUpdateMode = 0x4050000,    // SQL rows: 0 key only, 1 all columns, 2 changed columns
  // Statements.
  kPropStatementLanguageDriver = 0x60004,
  kPropStatementUnidirectional = 0x60010,
  kPropStatementAnswerMode = 0x60021,   // 1 live answer required, 2 snapshot
  kPropStatementConstrained = 0x60031,  // live writes must satisfy the WHERE condition
  kPropStatementNotLive = 0x60042,
  kPropStatementFieldOrigin = 0x6009B,  // 293 bytes: field name @0 in, origin table @32 out
  // Server databases.
  kPropDatabaseServerVersion = 0x4040005,  // u16 major version
  kPropDatabaseTraceFlags = 0x4040007,     // u16, 0xFFFF everything
};
