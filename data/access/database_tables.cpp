// The table operations of the Database class: copying, renaming, dropping
// and emptying a table of the database and asking whether one exists. The
// table's driver type comes from its name's extension on a directory of
// tables; names reach the engine in the database's character set.
#include <cstring>

#include "data/access/database_object.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_names.h"
#include "data/engine/work_area_context.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/method_arguments.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kWrongTypeError = 163;
constexpr uint16_t kEngineTableExists = 13057;
constexpr uint16_t kEngineFileExists = 13060;

// The table name arguments, every one a string.
std::vector<std::string> TableNames(const CMethodArguments &arguments, int32_t count) {
  if (!arguments.CheckCount(count, count)) return {};
  std::vector<std::string> names;
  for (int32_t n = 0; n < count; ++n) {
    if (!(CVar::Flags(arguments[n]) & TF_CHARACTER)) RaiseError(kWrongTypeError);
    names.emplace_back(ArgumentText(arguments[n]));
  }
  return names;
}

// A name in the database's character set (an engine-sized buffer).
std::string EngineName(ENGHandle database, const std::string &name) {
  std::string buffer(name.substr(0, kEngineNameLength - 1));
  buffer.resize(kEngineNameLength, '\0');
  if (const uint16_t failed = ConvertNameForDatabase(database, buffer.data())) RaiseEngineError(failed, true);
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

void RaiseOnFailure(uint16_t result) {
  if (result) RaiseEngineError(result, true);
}

}  // namespace

const char *CDatabase::TableDriverType(const std::string &table) const {
  if (!m_record || !m_record->standard) return nullptr;
  int32_t type = TableTypeFromExtension(table);
  if (type == kUnknownTableType) type = m_record->defaultTableType;
  return type == kParadoxTableType ? "PARADOX" : "KORAL";
}

int32_t CDatabase::CopyTable(const CMethodArguments &arguments) {
  const std::vector<std::string> names = TableNames(arguments, 2);
  const ENGHandle database = GetHandle();
  if (names.empty() || !database) return 0;
  const std::string source = EngineName(database, names[0]);
  const std::string destination = EngineName(database, names[1]);
  const char *driverType = TableDriverType(names[0]);
  uint16_t result = EngineCopyTable(database, 1, source.c_str(), driverType, destination.c_str());
  // The copy replaces a table already there: the old one goes first, once.
  if (result == kEngineTableExists || result == kEngineFileExists) {
    result = EngineDeleteTable(database, destination.c_str(), driverType);
    if (result == 0) result = EngineCopyTable(database, 1, source.c_str(), driverType, destination.c_str());
  }
  RaiseOnFailure(result);
  return 1;
}

int32_t CDatabase::RenameTable(const CMethodArguments &arguments) {
  const std::vector<std::string> names = TableNames(arguments, 2);
  const ENGHandle database = GetHandle();
  if (names.empty() || !database) return 0;
  RaiseOnFailure(EngineRenameTable(database, EngineName(database, names[0]).c_str(), TableDriverType(names[0]),
                                   EngineName(database, names[1]).c_str()));
  return 1;
}

int32_t CDatabase::DropTable(const CMethodArguments &arguments) {
  const std::vector<std::string> names = TableNames(arguments, 1);
  const ENGHandle database = GetHandle();
  if (names.empty() || !database) return 0;
  RaiseOnFailure(EngineDeleteTable(database, EngineName(database, names[0]).c_str(), TableDriverType(names[0])));
  return 1;
}

int32_t CDatabase::EmptyTable(const CMethodArguments &arguments) {
  const std::vector<std::string> names = TableNames(arguments, 1);
  if (names.empty()) return 0;
  const ENGHandle database = GetHandle();
  if (!database) return 1;
  const char *driverType = TableDriverType(names[0]);
  RaiseOnFailure(EngineEmptyTable(database, 0, EngineName(database, names[0]).c_str(),
                                  driverType ? driverType : GetDriverTypeText()));
  return 1;
}

int32_t CDatabase::TableExists(const CMethodArguments &arguments) {
  const std::vector<std::string> names = TableNames(arguments, 1);
  const ENGHandle database = GetHandle();
  if (names.empty() || !database) return 0;
  // The table exists when it opens; nothing is raised either way.
  ENGHandle cursor = 0;
  const uint16_t result =
      OpenTableCursorWithCharset(database, names[0].c_str(), TableDriverType(names[0]), 0, 1, 0, 2, &cursor);
  if (cursor) EngineCloseHandle(&cursor);
  return result == 0;
}
