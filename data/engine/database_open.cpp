// The engine's side of opening a database by alias. Parameters travel as
// the engine's 62-byte descriptors over one value buffer; the buffers live
// only for the call and the password bytes in them are wiped after it.
#include "data/engine/database_open.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "data/engine/engine_calls.h"
#include "data/engine/database_name_calls.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/engine_settings.h"
#include "data/engine/odbc_driver.h"
#include "data/engine/work_area_context.h"
#include "foundation/runtime_error.h"
#include "foundation/settings_store.h"

namespace {

constexpr int kUnknownAliasError = 235;
constexpr size_t kDescriptorNameLength = 31;

struct ServerName {
  const char *prefix;
  int32_t type;
};
constexpr ServerName kServerNames[] = {
    {"STANDARD", 1}, {"ORACLE", 4}, {"SYBASE", 3},     {"QUENTASV", 5},
    {"QUENTA", 5},   {"SQL SERVER", 3}, {"MICROSOFT SQL SERVER", 3}, {"MSSQL", 3},
    {"INFORMIX", 6}, {"ACCESS", 7},  {"ODBC", 2},
    // The engine's own server drivers: PostgreSQL and the embedded SQLite.
    {"PGSQL", 5},    {"SQLITE", 7},
};

std::string Upper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string PropertyText(ENGHandle handle, uint32_t id) {
  char text[kEngineNameLength] = {};
  uint16_t length = 0;
  if (EngineGetProperty(handle, id, text, sizeof text - 1, &length) != 0) return {};
  return text;
}

// An ODBC source says which server it reaches; a server the table knows
// takes that kind, but an "ACCESS" (or SQLite) product of major version 1
// stays a plain ODBC source.
int32_t OdbcServerType(ENGHandle handle) {
  constexpr int32_t kOdbcType = 2, kAccessType = 7;
  CODBCDriver probe(handle);
  std::string product;
  probe.GetDbmsName(product);
  int32_t major = 0, minor = 0, release = 0;
  probe.GetDbmsVersion(major, minor, release);
  const int32_t type = ServerTypeFromName(product);
  if (type == 0 || (type == kAccessType && major < 2)) return kOdbcType;
  return type;
}

// The server level and version: a directory database is level 4; a server
// reports its version, from which the known kinds take their level.
void DetectServer(SessionDatabase &database) {
  if (database.serverVersion != 0) return;
  if (database.standard) {
    database.serverLevel = 4;
    return;
  }
  database.serverLevel = 0;
  uint16_t version = 0;
  uint16_t length = 0;
  if (EngineGetProperty(database.handle, kPropDatabaseServerVersion, &version, sizeof version, &length) != 0) return;
  database.serverVersion = version;
  if (database.serverType == 3 && version >= 10) database.serverLevel = 1;
  if (database.serverType == 4 && version != 0) database.serverLevel = 2;
  if (database.serverType == 5 && version >= 4) database.serverLevel = 1;
}

// With [Database] SqlTrace on, the session's engine hands every trace
// record of the server to the output devices; a database that traces
// nothing yet traces everything.
void TraceSqlWhenAsked(const SessionDatabase &database) {
  char setting[16] = {};
  GetProfileText("Database", "SqlTrace", "0", setting, sizeof setting);
  CXeno *engine = GetEngineObject();
  CWorkAreaContext &context = CurrentContext();
  if (std::atoi(setting) == 0 || !engine || !context.engineSession) return;
  engine->SetSqlTrace(context.engineSession, context.sqlTrace, true);
  uint16_t flags = 0;
  uint16_t length = 0;
  if (EngineGetProperty(database.handle, kPropDatabaseTraceFlags, &flags, sizeof flags, &length) == 0 && flags == 0)
    EngineSetProperty(database.handle, kPropDatabaseTraceFlags, 0xFFFF);
}

}  // namespace

int32_t ServerTypeFromName(const std::string &name) {
  for (const ServerName &entry : kServerNames)
    if (strncasecmp(name.c_str(), entry.prefix, std::strlen(entry.prefix)) == 0) return entry.type;
  return 0;
}

int32_t DriverFlagResult(int32_t serverType, const std::string &serverName) {
  constexpr int32_t kFlagsServerType = 4;
  if (serverType != kFlagsServerType) return 0;
  return (GetDriverFlags(serverName.c_str()) & 1) == 0 ? 1 : 0;
}

void AppendLoginEntries(const std::string &login, std::vector<std::string> &parameters) {
  const size_t slash = login.find('/');
  parameters.push_back("USER NAME:" + login.substr(0, slash));
  if (slash != std::string::npos) parameters.push_back("PASSWORD:" + login.substr(slash + 1));
}

EngineDatabaseDescription DescribeDatabaseAlias(const std::string &alias) {
  EngineDatabaseDescription description = {};
  const uint16_t result = GetDatabaseDescriptionWithCharset(alias.c_str(), description);
  if (result == kEngUnknownAlias) RaiseErrorText(kUnknownAliasError, alias.c_str());
  if (result) RaiseEngineError(result, true);
  return description;
}

bool DriverNeedsLogin(const std::string &driverType, bool *odbc) {
  EngineDriverDescription driver = {};
  const bool described = CallEngine(81, driverType.c_str(), &driver) == 0;
  *odbc = described && std::strncmp(driver.databaseType, "ODBC", 4) == 0;
  return described && driver.loginNeeded != 0;
}

uint16_t OpenDatabaseAlias(SessionDatabase &database, const std::string &alias,
                           const std::vector<std::string> &parameters) {
  // Each "name:value" entry becomes a descriptor naming its value's place in
  // the value buffer; a name too long for its field is refused, never cut.
  std::vector<EngineFieldDescriptor> descriptors(parameters.size());
  std::string values;
  for (size_t n = 0; n < parameters.size(); ++n) {
    const std::string &entry = parameters[n];
    const size_t colon = entry.find(':');
    const std::string name = entry.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
    if (name.size() > kDescriptorNameLength) return kEngInvalidName;
    EngineFieldDescriptor &descriptor = descriptors[n];
    std::memcpy(descriptor.name, name.data(), name.size());
    descriptor.type = 1;
    descriptor.units1 = static_cast<int16_t>(value.size() + 1);
    descriptor.length = static_cast<uint16_t>(value.size() + 1);
    descriptor.offset = static_cast<uint16_t>(values.size());
    values.append(value).push_back('\0');
  }
  const uint16_t result =
      OpenDatabaseWithCharset(alias.c_str(), "", 0, 0, "", static_cast<uint16_t>(descriptors.size()),
                              descriptors.empty() ? nullptr : descriptors.data(),
                              values.empty() ? nullptr : values.data(), &database.handle);
  explicit_bzero(values.data(), values.size());
  if (result) return result;
  database.name = Upper(alias);
  const EngineDatabaseDescription description = DescribeDatabaseAlias(alias);
  database.description = description.description;
  database.driverType = description.driverType;
  database.standard = strcasecmp(description.driverType, "STANDARD") == 0;
  database.defaultDriver = PropertyText(database.handle, kPropDatabaseDefaultDriver);
  database.defaultTableType = strcasecmp(database.defaultDriver.c_str(), "KORAL") == 0     ? 1
                              : strcasecmp(database.defaultDriver.c_str(), "PARADOX") == 0 ? 2
                                                                                             : 3;
  const std::string serverName = PropertyText(database.handle, kPropDatabaseType);
  database.serverType = ServerTypeFromName(serverName);
  if (database.serverType == 2) database.serverType = OdbcServerType(database.handle);
  database.driverFlagResult = DriverFlagResult(database.serverType, serverName);
  EngineSetProperty(database.handle, kPropDatabaseServerMessages, 1);
  DetectServer(database);
  TraceSqlWhenAsked(database);
  return 0;
}
