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

// Conversions keep a text's length, so a converted text is written back
// over the given one whatever the size of its buffer.
uint16_t ConvertNameToDriver(const char *driver, char *text) {
  char given[kEngineNameLength];
  CopyName(given, text);
  char converted[kEngineNameLength];
  CopyName(converted, text);
  LocaleNativeToAnsi(converted);
  if (driver && *driver) {
    char target[kEngineNameLength] = {};
    if (EngineConvertNameFromLanguageDriver(driver, converted, target) != 0) return kNameNotRepresentable;
    CopyName(converted, target);
  } else {
    LocaleAnsiToOem(converted);
  }
  // The OEM tables and the locale layer map every byte, lost or not: only a
  // text that comes back as it went is one the set holds.
  char back[kEngineNameLength];
  CopyName(back, converted);
  if (ConvertNameFromDriver(driver, back) != 0 || std::strcmp(back, given) != 0) return kNameNotRepresentable;
  std::memcpy(text, converted, std::strlen(converted) + 1);
  return 0;
}

uint16_t ConvertNameFromDriver(const char *driver, char *text) {
  char converted[kEngineNameLength];
  CopyName(converted, text);
  if (driver && *driver) {
    char target[kEngineNameLength] = {};
    if (EngineConvertNameLanguageDriver(driver, converted, target) != 0) return kNameNotRepresentable;
    CopyName(converted, target);
  } else {
    LocaleOemToAnsi(converted);
  }
  LocaleAnsiToNative(converted);
  std::memcpy(text, converted, std::strlen(converted) + 1);
  return 0;
}

uint16_t ConvertNameForDatabase(ENGHandle database, char *text) {
  return ConvertNameToDriver(DatabaseNameDriver(database).c_str(), text);
}

uint16_t ConvertNameFromStandard(char *text) { return ConvertNameFromDriver(nullptr, text); }

uint16_t ConvertNameFromDatabase(ENGHandle database, char *text) {
  return ConvertNameFromDriver(DatabaseNameDriver(database).c_str(), text);
}

DatabaseName::DatabaseName(ENGHandle database, const char *text) : m_absent(text == nullptr) {
  if (m_absent) return;
  CopyName(m_buffer, text);
  result = ConvertNameForDatabase(database, m_buffer);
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
  const DatabaseName name(database, table);
  if (name.result) return name.result;
  return EngineOpenTableCursor(database, name.Text(), driverType, nullptr, nullptr, indexSelector, openMode, shareMode,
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
  const DatabaseName name(0, directory);
  return name.result ? name.result : EngineSetDatabaseDirectory(database, name.Text());
}
