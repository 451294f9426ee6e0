// The naming rule of table lists and the list of the current database's
// tables, read through the engine's table-list cursor with its prompts and
// index callbacks held off.
#include "data/engine/table_list_names.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "data/engine/engine_calls.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/work_area_context.h"
#include "foundation/database_layer_services.h"
#include "foundation/res_string.h"
#include "foundation/setting_keys.h"

namespace {

constexpr UINT kBackupPrefix = 34210;
constexpr int32_t kSchemaServerType = 4;
constexpr size_t kSchemaLength = 14;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The user's schema and a "." before the names of a server of type 4,
// which lists them without it; "" for other databases. The schema is in
// the server's name set, as the names are.
std::string ServerSchemaPrefix(const SessionDatabase &database) {
  if (database.serverType != kSchemaServerType || !database.handle) return {};
  char schema[kEngineNameLength] = {};
  uint16_t length = 0;
  if (EngineGetProperty(database.handle, kPropDatabaseSchema, schema, kSchemaLength, &length) != 0) return {};
  schema[kSchemaLength] = '\0';
  if (!schema[0] || ConvertNameFromDatabase(database.handle, schema) != 0) return {};
  return std::string(schema) + ".";
}

}  // namespace

CQuietEngine::CQuietEngine() {
  ++EnginePromptsSuppressed();
  ++EngineIndexCallbacksSuppressed();
}

CQuietEngine::~CQuietEngine() {
  --EnginePromptsSuppressed();
  --EngineIndexCallbacksSuppressed();
}

bool TableListEntryName(const SessionDatabase &database, bool sessionDirectory, uint32_t flags,
                        const EngineTableListRecord &record, std::string &name) {
  char text[std::max(sizeof record.name + 1, size_t{kEngineNameLength})] = {};
  std::memcpy(text, record.name, sizeof record.name);
  if (!database.standard) {
    // A name the program's set cannot spell is left out of the list.
    if (ConvertNameFromDatabase(database.handle, text) != 0) return false;
    name = text;
    const std::string schema = ServerSchemaPrefix(database);
    if (!schema.empty() && strncasecmp(name.c_str(), schema.c_str(), schema.size()) != 0) name = schema + name;
    return true;
  }
  const std::string extension(record.extension, strnlen(record.extension, sizeof record.extension));
  if (strcasecmp(extension.c_str(), "txt") == 0) return false;
  if (flags & kTableListOnlyDefaultType) {
    const char *wanted = database.defaultTableType == kKoralTableType ? "dbf" : "db";
    if (strcasecmp(extension.c_str(), wanted) != 0) return false;
  }
  if (sessionDirectory && !GetDesktopShowBackupFiles()) {
    const std::string backupPrefix = LoadResString(kBackupPrefix);
    if (!backupPrefix.empty() && strncasecmp(text, backupPrefix.c_str(), backupPrefix.size()) == 0) return false;
  }
  ConvertNameFromStandard(text);
  name = Lower(std::string(text) + "." + extension);
  return true;
}

std::vector<std::string> CurrentDatabaseTableNames() {
  CWorkAreaContext &context = CurrentContext();
  const SessionDatabase *database = context.currentDatabase;
  if (!database && !context.databases.empty()) database = context.databases[0].get();
  std::vector<std::string> names;
  if (!database || !database->handle) return names;
  const bool sessionDirectory = database == context.databases[0].get();
  ENGHandle list = 0;
  uint16_t result;
  {
    CQuietEngine quiet;
    result = EngineOpenTableListCursor(database->handle, 0, 0, nullptr, &list);
  }
  if (result) RaiseEngineError(result, true);
  EngineTableListRecord record{};
  std::string name;
  while (EngineFetchNextRecord(list, 0, &record, nullptr) == 0)
    if (TableListEntryName(*database, sessionDirectory, 0, record, name)) names.push_back(name);
  EngineCloseHandle(&list);
  return names;
}
