// The engine calls that carry names, with the names converted between the
// program's character set and the engine's: the OEM set for the standard
// (directory) database and file names, else the database's language driver.
// A name that cannot be represented gives 9987 and the engine is not called.
#pragma once

#include <cstdint>
#include <string>

#include "data/engine/engine_calls.h"

constexpr uint16_t kNameNotRepresentable = 9987;
constexpr int kEngineNameLength = 261;

// A text from the program's set into a language driver's set (through
// ANSI), or into the OEM set without a driver (null or ""), in place;
// 0, or 9987 when it would not come back as it went.
uint16_t ConvertNameToDriver(const char *driver, char *text);
// Back from the driver's set, or from the OEM set, to the program's.
uint16_t ConvertNameFromDriver(const char *driver, char *text);
// The text from the program's set into the database's name set, in place
// (a buffer of kEngineNameLength); 0, or 9987 when it would not come back
// as it went (a character the set lacks).
uint16_t ConvertNameForDatabase(ENGHandle database, char *text);
// Back from the OEM set (the standard database) to the program's set.
uint16_t ConvertNameFromStandard(char *text);
// Back from the database's name set to the program's set, in place (a
// buffer of kEngineNameLength); 0 or 9987.
uint16_t ConvertNameFromDatabase(ENGHandle database, char *text);

// The engine's message text of a code and its context entry n, in the
// program's set; empty when the engine has none.
std::string GetEngineErrorText(uint16_t code);
// False when the engine has no such entry.
bool GetEngineErrorContextText(uint16_t entry, std::string &text);

// A name copied into an engine-sized buffer and converted for a database;
// `result` is 0 or 9987. An absent (null) name stays absent.
struct DatabaseName {
  DatabaseName(ENGHandle database, const char *text);
  const char *Text() const { return m_absent ? nullptr : m_buffer; }
  uint16_t result = 0;

 private:
  char m_buffer[kEngineNameLength] = {};
  bool m_absent;
};

uint16_t OpenTableCursorWithCharset(ENGHandle database, const char *table, const char *driverType,
                                    uint16_t indexSelector, uint16_t openMode, uint16_t shareMode,
                                    uint32_t translationMode, ENGHandle *cursor);
uint16_t GetDatabaseDirectoryWithCharset(ENGHandle database, std::string &directory);
uint16_t SetDatabaseDirectoryWithCharset(ENGHandle database, const char *directory);
