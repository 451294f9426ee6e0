// Primary keys and constraint questions of a table driver. Local tables
// whose driver has primary indexes (Paradox) keep the key as the primary
// index; tables on SQL servers as a constraint, added and dropped by
// statements run through the table's database. Every name that reaches a
// statement is quoted, its own quote characters doubled, so that no table,
// field or constraint name can change what the statement does.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "foundation/missing_service.h"
#include "foundation/runtime_error.h"

namespace {

constexpr uint16_t kSqlLanguage = 2;

}  // namespace

// One statement on the database, its answer (if any) closed; the engine result.
uint16_t RunSqlStatement(ENGHandle database, const std::string &text, bool report) {
  ENGHandle statement = 0;
  uint16_t result = EngineAllocateStatement(database, kSqlLanguage, &statement);
  if (result == 0) result = EnginePrepareStatementText(statement, text.c_str());
  ENGHandle answer = 0;
  if (result == 0) result = EngineExecuteStatement(statement, &answer);
  // Reported while the engine still holds the server's words for it.
  if (result && report) ReportEngineError(result, false);
  if (answer) EngineCloseHandle(&answer);
  if (statement) EngineFreeStatement(&statement);
  return result;
}

std::string QuoteSqlName(const std::string &name) {
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string AddPrimaryKeyStatement(const std::string &table, const std::string &constraint,
                                   const std::vector<std::string> &fields) {
  std::string text = "ALTER TABLE " + QuoteSqlName(table) + " ADD ";
  if (!constraint.empty()) text += "CONSTRAINT " + QuoteSqlName(constraint) + " ";
  text += "PRIMARY KEY (";
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? ", " : "") + QuoteSqlName(fields[i]);
  return text + ")";
}

bool CMerlaDriver::IsParadoxTable() const { return strcasecmp(m_properties.driverType, "PARADOX") == 0; }

bool CMerlaDriver::IsServerTable() const { return !m_koral && !m_standard; }

bool CMerlaDriver::TableSupportsPrimaryKey() const { return SupportsFeature(kFeaturePrimaryIndex) || IsServerTable(); }

bool CMerlaDriver::GetPrimaryKeyFields(std::vector<std::string> &names, std::vector<CVar> &references) {
  bool found = false;
  for (const EngineIndexDescription &d : IndexDescriptions()) {
    if (!d.primary) continue;
    found = true;
    for (uint16_t i = 0; i < d.keyFieldCount && i < 16; ++i) {
      const uint16_t n = d.keyFields[i];
      if (n == 0 || n > m_fieldRefs.size()) continue;
      names.emplace_back(m_descriptors[n - 1u].name);
      // A copy of the reference record: assigning it would read the
      // field's value instead.
      references.push_back(m_fieldRefs[n - 1u]);
    }
  }
  return found;
}

bool CMerlaDriver::AddPrimaryKey(const std::vector<std::string> &names) {
  if (!IsServerTable()) {
    std::string key;
    for (size_t i = 0; i < names.size(); ++i) key += (i ? "," : "") + names[i];
    return CreateIndex(key, kIndexPrimary, "", "", "", "", true) == 0;
  }
  const uint16_t result = RunSqlStatement(m_databaseHandle, AddPrimaryKeyStatement(m_tableName, "", names));
  if (result) ReportEngineError(result, false);
  return result == 0;
}

bool CMerlaDriver::DropPrimaryKey() {
  if (IsServerTable()) {
    // The server's primary constraint is named by the constraint
    // enumerator of the session's database, which does not exist yet.
    SetErrorWord(kErrorServiceMissing);
    return false;
  }
  const uint16_t result = EngineDeleteIndex(m_databaseHandle, m_cursor, nullptr, nullptr, nullptr, nullptr, 0, 1);
  if (result) ReportEngineError(result, false);
  return result == 0;
}

bool CMerlaDriver::GetKeyCandidateFields(std::vector<std::string> &names, std::vector<const CVar *> &references) {
  for (uint16_t n = 0; n < GetFieldCount(); ++n) {
    if (IsBlobFieldType(&m_descriptors[n])) continue;
    names.emplace_back(m_descriptors[n].name);
    references.push_back(&m_fieldRefs[n]);
  }
  return true;
}

bool CMerlaDriver::HasConstraint(uint32_t kind) {
  switch (kind) {
    case kConstraintPrimary:
    case kConstraintUnique:
      for (const EngineIndexDescription &d : IndexDescriptions())
        if (kind == kConstraintPrimary ? d.primary != 0 : d.unique != 0) return true;
      return false;
    case kConstraintReferential: return m_properties.referentialLinks != 0;
    default: return false;
  }
}
