// Names go to the engine through copies; only the outputs named in each
// call are written back.
#include "data/engine/database_name_calls.h"

#include <cstring>

#include "data/engine/engine_charset.h"

namespace {

// The engine keeps database and alias names in the OEM set whatever the
// database's language driver.
DatabaseName OemName(const char *text) { return DatabaseName(0, text); }

}  // namespace

// Only the name is converted; the other arguments reach the engine as given. If the conversion
// fails, its result is returned and `database` stays untouched.
uint16_t OpenDatabaseWithCharset(const char *name, const char *type, uint16_t mode, uint16_t shareMode,
                                 const char *password, uint16_t parameterCount,
                                 const EngineFieldDescriptor *parameters, const void *values, ENGHandle *database) {
  const DatabaseName oem = OemName(name);
  if (oem.result) return oem.result;
  return EngineOpenDatabase(oem.Text(), type, mode, shareMode, password, parameterCount, parameters, values,
                            database);
}

uint16_t Ordinal866WithCharset(ENGHandle cursor, char *databaseName, char *driverType) {
  // The engine fills the caller's buffers directly, and the database name is then converted in
  // place. After an engine error, or with a null name buffer, nothing is converted; the driver
  // type stays as the engine wrote it.
  const uint16_t result = EngineOrdinal866(cursor, databaseName, driverType);
  if (result || !databaseName) return result;
  return ConvertNameFromStandard(databaseName);
}

uint16_t Ordinal1073WithCharset(uint16_t kind, const char *name, ENGHandle *database) {
  const DatabaseName oem = OemName(name);
  return oem.result ? oem.result : EngineOrdinal1073(kind, oem.Text(), database);
}

uint16_t GetDatabaseDescriptionWithCharset(const char *alias, EngineDatabaseDescription &description) {
  const DatabaseName oem = OemName(alias);
  if (oem.result) return oem.result;
  const uint16_t result = EngineGetDatabaseDescription(oem.Text(), &description);
  if (result) return result;
  // Both texts are converted before either result is looked at, so a failure in the name does not
  // leave the description unconverted. The name's error wins: results 0 and 9987 answer 9987,
  // though the engine call itself succeeded.
  const uint16_t name = ConvertNameFromStandard(description.name);
  const uint16_t text = ConvertNameFromStandard(description.description);
  return name ? name : text;
}

// The engine gets the password only when its conversion succeeded.
uint16_t AddPasswordWithCharset(const char *password) {
  const DatabaseName oem = OemName(password);
  return oem.result ? oem.result : EngineAddPasswordCurrentSession(oem.Text());
}
