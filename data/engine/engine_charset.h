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

// The text from the program's set into the database's name set, in place
// (a buffer of kEngineNameLength); 0 or 9987.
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

uint16_t OpenTableCursorWithCharset(ENGHandle database, const char *table, const char *driverType,
                                    uint16_t indexSelector, uint16_t openMode, uint16_t shareMode,
                                    uint32_t translationMode, ENGHandle *cursor);
uint16_t GetDatabaseDirectoryWithCharset(ENGHandle database, std::string &directory);
uint16_t SetDatabaseDirectoryWithCharset(ENGHandle database, const char *directory);
