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
  kPropCursorPackInPlace = 0x02050002,  // set to 1: pack the Koral table now (exclusive use)
};
