// The Paradox table passwords of a Database, as the table security dialogs
// use them: whether the session's passwords open a table, a table's
// password set or removed by restructuring it in place, and a table held
// for the session while its password changes. No password prompt exists
// here (and none may open in a server agent), so a protected table the
// session's passwords do not open is reported as such and left closed.
#include <cstring>

#include "data/access/database_object.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_name_calls.h"
#include "foundation/locale.h"
#include "platform/mfc/cmd_target.h"

namespace {

constexpr const char *kParadox = "PARADOX";
constexpr uint16_t kReadOnly = 1;
constexpr uint16_t kShared = 0;
constexpr uint32_t kTranslateToLogical = 2;

}  // namespace

bool CDatabase::ClaimParadoxTable(const std::string &table) {
  const ENGHandle database = GetHandle();
  const uint16_t result = EngineClaimParadoxTable(database, EngineTableName(database, table).c_str(), kParadox);
  if (result) ReportEngineError(result, false);
  return result == 0;
}

uint16_t CDatabase::ReleaseParadoxTable(const std::string &table) {
  const ENGHandle database = GetHandle();
  return EngineReleaseParadoxTable(database, EngineTableName(database, table).c_str(), kParadox);
}

bool CDatabase::CheckTablePassword(const std::string &table, TablePasswordCheck &check) {
  const ENGHandle database = GetHandle();
  ENGHandle cursor = 0;
  const uint16_t result = OpenTableCursorWithCharset(database, table.c_str(), kParadox, 0, kReadOnly, kShared,
                                                     kTranslateToLogical, &cursor);
  if (result == kEngPasswordRequired || result == kEngWrongPassword) {
    check = {0, 1, 0};
    return true;
  }
  if (result) {
    ReportEngineError(result, false);
    return false;
  }
  EngineCursorProperties properties{};
  const uint16_t read = EngineGetCursorProperties(cursor, &properties);
  EngineCloseHandle(&cursor);
  if (read) {
    ReportEngineError(read, false);
    return false;
  }
  check = {1, properties.protectedTable != 0, 1};
  return true;
}

bool CDatabase::SetTablePassword(const std::string &table, const std::string &password) {
  EngineTableDescriptor descriptor{};
  std::strncpy(descriptor.tableName, table.c_str(), sizeof descriptor.tableName - 1);
  std::strncpy(descriptor.driverType, kParadox, sizeof descriptor.driverType - 1);
  // A password longer than the table's field is refused, never cut.
  if (password.size() >= sizeof descriptor.password) {
    ReportEngineError(kEngWrongPassword, true);
    return false;
  }
  if (!password.empty()) {
    descriptor.protectedTable = 1;
    std::strncpy(descriptor.password, password.c_str(), sizeof descriptor.password - 1);
    LocaleAnsiToOem(descriptor.password);
  }
  CWaitCursor wait;
  const uint16_t result = RestructureTableWithCharset(GetHandle(), 1, &descriptor, nullptr, nullptr, nullptr);
  if (result) RaiseEngineError(result, true);
  return true;
}
