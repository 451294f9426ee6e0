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
#include "data/engine/server_constraints.h"
#include "data/engine/sql_message.h"
#include "data/engine/table_driver.h"
#include "data/engine/validity_checks.h"
#include "data/engine/work_area_context.h"
#include "foundation/missing_service.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"

namespace {

constexpr uint16_t kSqlLanguage = 2;
constexpr UINT kIdCommit = 33814;
constexpr int kMaxStatementText = 256;
constexpr int32_t kEmbeddedServer = 7;
constexpr int32_t kStatementDropConstraint = 5;
// The statement kind whose support says a server keeps primary-key constraints.
constexpr int32_t kStatementPrimaryKeys = 2;
constexpr uint16_t kOrdinalForgetServerTable = 1229;

}  // namespace

// One statement on the database, its answer (if any) closed; the engine result.
uint16_t ExecuteSqlText(ENGHandle database, const std::string &text, bool report) {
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

// The engine keeps a server table's description from its first open; once
// a statement changed its key, the table is described and opened afresh.
bool ReopenAfterKeyChange(CMerlaDriver &driver, const SessionDatabase &database) {
  CallEngine(kOrdinalForgetServerTable, database.handle, driver.GetTableNameBuffer());
  driver.RefreshTable(true);
  return true;
}

namespace {

constexpr uint16_t kDefaultOpenMode = 0;

// Servers of types 3 and 4 change a table's key only while the table is
// open in the default mode: a writable table on type 3, an open one on type
// 4, is reopened so around the statement and gets its own use back after
// (exclusive, read-only as its open asked, or shared).
class CKeyStatementReopen {
 public:
  CKeyStatementReopen(CMerlaDriver &driver, const SessionDatabase &database)
      : m_driver(driver),
        m_database(database),
        m_reopens((database.serverType == 3 && !driver.IsReadOnly()) ||
                  (database.serverType == 4 && driver.IsOpen())),
        m_ownMode(driver.ReopenMode()) {}
  // Before the statement; false (the engine's error reported) when the
  // table could not be reopened.
  bool Before() { return !m_reopens || Reopen(kDefaultOpenMode); }
  // After the statement, whether it succeeded or not; true when the table
  // is open again in its own mode.
  bool After(bool changed) {
    if (!m_reopens) return !changed || ReopenAfterKeyChange(m_driver, m_database);
    if (changed) CallEngine(kOrdinalForgetServerTable, m_database.handle, m_driver.GetTableNameBuffer());
    // A refused statement's error stays the answer through the reopen.
    const PendingError refusal = PendingRuntimeError();
    const bool reopened = Reopen(m_ownMode);
    if (reopened && !changed) PendingRuntimeError() = refusal;
    return reopened;
  }

 private:
  bool Reopen(uint16_t mode) {
    uint16_t result = m_driver.SuspendTable();
    if (result == 0) result = m_driver.ResumeTable(nullptr, mode);
    if (result) ReportEngineError(result, false);
    return result == 0;
  }

  CMerlaDriver &m_driver;
  const SessionDatabase &m_database;
  const bool m_reopens;
  const uint16_t m_ownMode;
};

}  // namespace

bool RunSqlWithCommit(const SessionDatabase &database, const std::string &text) {
  uint16_t result = ExecuteSqlText(database.handle, text, true);
  // The embedded server commits each statement itself and refuses a COMMIT
  // outside a transaction.
  if (result == 0 && database.serverType != kEmbeddedServer)
    result = ExecuteSqlText(database.handle, LoadResourceText(kIdCommit, kMaxStatementText), true);
  return result == 0;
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

bool CMerlaDriver::TableSupportsPrimaryKey() const {
  return SupportsFeature(kFeaturePrimaryIndex) ||
         (IsServerTable() && m_database && SQLMessage::IsStatementSupported(m_database->serverType, kStatementPrimaryKeys));
}

bool CMerlaDriver::FindServerConstraint(int32_t kind, ServerConstraint &found) {
  IServerConstraints *service = GetServerConstraints();
  return IsServerTable() && m_database && service &&
         service->FindServerConstraint(*m_database, kind, m_tableName, found);
}

bool CMerlaDriver::GetPrimaryKeyFields(std::vector<std::string> &names, std::vector<CVar> &references) {
  // Copies of the field records themselves: an assignment would read the
  // field's value instead.
  auto add = [&](const std::string &name, const CVar &reference) {
    names.push_back(name);
    references.push_back(reference);
  };
  // The embedded server keeps its key as an index named "PrimaryKey".
  const bool embedded = m_database && m_database->serverType == kEmbeddedServer;
  bool found = false;
  for (const EngineIndexDescription &d : IndexDescriptions()) {
    if (!d.primary && !(embedded && strcasecmp(d.indexName, "PrimaryKey") == 0)) continue;
    found = true;
    for (uint16_t i = 0; i < d.keyFieldCount && i < 16; ++i) {
      const uint16_t n = d.keyFields[i];
      if (n != 0 && n <= m_fieldRefs.size()) add(m_descriptors[n - 1u].name, m_fieldRefs[n - 1u]);
    }
  }
  // A server keeps its key as a constraint, found by its fields' names.
  ServerConstraint key;
  if (found || SupportsFeature(kFeaturePrimaryIndex) || !TableSupportsPrimaryKey() ||
      !FindServerConstraint(kConstraintPrimary, key))
    return found;
  for (const std::string &name : key.fields)
    if (const CVar *reference = FindFieldReference(name.c_str())) add(name, *reference);
  return true;
}

bool CMerlaDriver::AddPrimaryKey(const std::vector<std::string> &names) {
  if (!IsServerTable()) {
    std::string key;
    for (size_t i = 0; i < names.size(); ++i) key += (i ? "," : "") + names[i];
    return CreateIndex(key, kIndexPrimary, "", "", "", "", true) == 0;
  }
  if (!m_database) return false;
  // The embedded server names the key as its own tables do.
  const std::string constraint = m_database->serverType == kEmbeddedServer ? "PrimaryKey" : "";
  const std::string statement = AddPrimaryKeyStatement(m_tableName, constraint, names);
  CKeyStatementReopen reopen(*this, *m_database);
  if (!reopen.Before()) return false;
  const bool added = RunSqlWithCommit(*m_database, statement);
  return reopen.After(added) && added;
}

bool CMerlaDriver::DropPrimaryKey() {
  if (IsServerTable()) {
    PendingRuntimeError() = PendingError{};
    if (!GetServerConstraints() || !m_database) {
      SetErrorWord(kErrorServiceMissing);
      return false;
    }
    ServerConstraint key;
    if (!FindServerConstraint(kConstraintPrimary, key)) {
      ReportEngineError(kEngIndexNotFound, false);
      return false;
    }
    SQLMessage message(m_database->serverType, 1);
    SqlStatementParts parts;
    parts.firstName = m_tableName;
    parts.secondName = key.name;
    std::string statement;
    if (!message.BuildStatement(kStatementDropConstraint, statement, parts)) {
      ReportEngineError(kEngInvalidName, false);
      return false;
    }
    // Servers 3 and 4 may know the table only by its name without owner.
    const size_t dot = m_tableName.rfind('.');
    const std::string plainName = dot == std::string::npos ? "" : m_tableName.substr(dot + 1);
    CKeyStatementReopen reopen(*this, *m_database);
    if (!reopen.Before()) return false;
    bool dropped = RunSqlWithCommit(*m_database, statement);
    if (!dropped && (m_database->serverType == 3 || m_database->serverType == 4) && !plainName.empty()) {
      // The first try's failure is no longer the answer.
      PendingRuntimeError() = PendingError{};
      parts.firstName = plainName;
      dropped = message.BuildStatement(kStatementDropConstraint, statement, parts) &&
                RunSqlWithCommit(*m_database, statement);
    }
    return reopen.After(dropped) && dropped;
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
  if (IsServerTable()) {
    ServerConstraint found;
    return FindServerConstraint(static_cast<int32_t>(kind), found);
  }
  switch (kind) {
    case kConstraintPrimary:
    case kConstraintUnique:
      for (const EngineIndexDescription &d : IndexDescriptions())
        if (kind == kConstraintPrimary ? d.primary != 0 : d.unique != 0) return true;
      return false;
    case kConstraintReferential: return m_properties.referentialLinks != 0;
    case kConstraintRangeCheck:
    case kConstraintRequiredField:
    case kConstraintDefaultValue: {
      if (!SupportsFeature(kind) || m_properties.validityChecks == 0) return false;
      for (const EngineValidityCheck &check : ReadValidityChecks(m_databaseHandle, m_tableName, m_driverType)) {
        const bool has = kind == kConstraintRangeCheck      ? check.hasMinimum || check.hasMaximum
                         : kind == kConstraintRequiredField ? check.required != 0
                                                       : check.hasDefault != 0;
        if (has) return true;
      }
      return false;
    }
    default: return false;
  }
}
