// Field names, validity-check texts and key texts between the program's set
// and a table's language driver, and the engine calls that carry them.
// Conversion is made only when the driver's set is not the program's; a
// text that cannot be represented gives 9987 and the engine is not called.
#pragma once

#include <cstdint>
#include <string>

#include "data/engine/engine_calls.h"

// The language driver whose set differs from the program's, for the
// conversions below: "" when the sets agree, the name is empty or the
// driver cannot be opened (texts then pass as they are).
std::string DriverToConvertFor(const std::string &languageDriver);
// That of a cursor's table (the engine's language driver of the cursor).
std::string CursorDriverToConvert(ENGHandle cursor);

// Each descriptor's name (each check's minimum, maximum and default) into
// the driver's set or back; every entry is converted, and 9987 when any of
// them could not be.
uint16_t FieldNamesToDriver(const std::string &driver, EngineFieldDescriptor *descriptors, uint16_t count);
uint16_t FieldNamesFromDriver(const std::string &driver, EngineFieldDescriptor *descriptors, uint16_t count);
uint16_t ValidityTextsToDriver(const std::string &driver, EngineValidityCheck *checks, uint16_t count);
uint16_t ValidityTextsFromDriver(const std::string &driver, EngineValidityCheck *checks, uint16_t count);

// The cursor's field descriptors (as many as its properties count), names
// in the program's set.
uint16_t GetFieldDescriptorsWithCharset(ENGHandle cursor, EngineFieldDescriptor *descriptors);
// A field map for the cursor, its names given in the program's set.
uint16_t Ordinal257WithCharset(ENGHandle cursor, uint16_t count, const EngineFieldDescriptor *descriptors);
// Checks and normalises field definitions for a table in `languageDriver`
// (engine ordinal 879), and a name (ordinal 880; kind 0 table, 1 field, 2
// index file, 3 tag; `out` 261 bytes). Our engine tells from a name's ANSI
// form whether the driver's set holds it, so with a language driver named
// the texts go in ANSI and come back in the program's set; without one
// they pass as they are.
uint16_t Ordinal879WithCharset(const EngineDriverDescription &driver, uint16_t count, EngineFieldDescriptor *fields,
                               const char *languageDriver, uint16_t reserved);
uint16_t CallEngineWithKeyCharset(const char *driverType, const char *text, char *out, uint16_t kind,
                                  const char *languageDriver);
