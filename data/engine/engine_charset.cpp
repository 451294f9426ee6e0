// Names are copied into engine-sized buffers before conversion, so the
// caller's texts are never changed; outputs are converted back in place.
#include "data/engine/engine_charset.h"

#include <cstring>

#include "foundation/locale.h"

namespace {

constexpr int kDriverNameLength = 32;

void CopyName(char *buffer, const char *text) {
  std::strncpy(buffer, text, kEngineNameLength - 1);
  buffer[kEngineNameLength - 1] = '\0';
}

// The language driver of a database whose names are not OEM texts; empty for
// the standard database or when the engine cannot say.
std::string DatabaseNameDriver(ENGHandle database) {
  if (!database) return {};
  char type[kDriverNameLength] = {};
  uint16_t length = 0;
  if (EngineGetProperty(database, kPropDatabaseType, type, sizeof type, &length) != 0) return {};
  if (std::strcmp(type, "STANDARD") == 0) return {};
  char driver[kDriverNameLength] = {};
  if (EngineOrdinal871(database, driver) != 0) return {};
  return driver;
}

}  // namespace

uint16_t ConvertNameForDatabase(ENGHandle database, char *text) {
  LocaleNativeToAnsi(text);
  const std::string driver = DatabaseNameDriver(database);
  if (driver.empty()) {
    LocaleAnsiToOem(text);
    return 0;
  }
  char converted[kEngineNameLength] = {};
  if (EngineConvertNameFromLanguageDriver(driver.c_str(), text, converted) != 0) return kNameNotRepresentable;
  CopyName(text, converted);
  return 0;
}

uint16_t ConvertNameFromStandard(char *text) {
  LocaleOemToAnsi(text);
  LocaleAnsiToNative(text);
  return 0;
}

uint16_t ConvertNameFromDatabase(ENGHandle database, char *text) {
  const std::string driver = DatabaseNameDriver(database);
  if (driver.empty()) return ConvertNameFromStandard(text);
  char converted[kEngineNameLength] = {};
  if (EngineConvertNameLanguageDriver(driver.c_str(), text, converted) != 0) return kNameNotRepresentable;
  CopyName(text, converted);
  LocaleAnsiToNative(text);
  return 0;
}

std::string GetEngineErrorText(uint16_t code) {
  char text[kEngineNameLength] = {};
  if (EngineGetErrorMessageText(code, text) != 0) return {};
  LocaleAnsiToNative(text);
  return text;
}

bool GetEngineErrorContextText(uint16_t entry, std::string &text) {
  char buffer[kEngineNameLength] = {};
  if (EngineGetErrorContextEntry(entry, buffer) != 0) return false;
  LocaleAnsiToNative(buffer);
  text = buffer;
  return true;
}

uint16_t OpenTableCursorWithCharset(ENGHandle database, const char *table, const char *driverType,
                                    uint16_t indexSelector, uint16_t openMode, uint16_t shareMode,
                                    uint32_t translationMode, ENGHandle *cursor) {
  char name[kEngineNameLength];
  CopyName(name, table);
  if (const uint16_t failed = ConvertNameForDatabase(database, name)) return failed;
  return EngineOpenTableCursor(database, name, driverType, nullptr, nullptr, indexSelector, openMode, shareMode,
                               translationMode, 0, nullptr, cursor);
}

uint16_t GetDatabaseDirectoryWithCharset(ENGHandle database, std::string &directory) {
  char buffer[kEngineNameLength] = {};
  const uint16_t result = EngineGetDatabaseDirectory(database, buffer);
  if (result == 0) {
    ConvertNameFromStandard(buffer);
    directory = buffer;
  }
  return result;
}

uint16_t SetDatabaseDirectoryWithCharset(ENGHandle database, const char *directory) {
  char name[kEngineNameLength];
  CopyName(name, directory);
  LocaleNativeToAnsi(name);
  LocaleAnsiToOem(name);
  return EngineSetDatabaseDirectory(database, name);
}
