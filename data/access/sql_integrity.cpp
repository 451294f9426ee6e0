// The integrity rules of an SQL server: its foreign keys listed from the
// Database object's constraint list and added or dropped by ALTER TABLE
// statements whose names are checked and quoted before they join the text.
#include <algorithm>
#include <cctype>

#include "data/access/database_object.h"
#include "data/access/integrity.h"
#include "data/access/reserved_area_table.h"
#include "data/access/sql_data_driver.h"
#include "data/engine/engine_results.h"
#include "data/engine/sql_message.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"

namespace {

constexpr int kSqlIntegrityErrorNotForThisDatabase = 236;
constexpr uint16_t kErrorUnwritableName = 163;
constexpr int32_t kStatementDropConstraint = 1;
constexpr int32_t kStatementForeignKey = 8;
constexpr int32_t kStatementColumnList = 6;
// Server kind 3 lists a link's own fields first, then the linked ones; the
// others pair them.
constexpr int32_t kServerHalves = 3;
constexpr int32_t kServerBrackets = 7;

std::string Trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The list's link flags (updates 1, deletes 2) as a rule's (deletes 1,
// updates 2), so that a rule listed and added again keeps its cascades.
int32_t RuleFlagsOfLink(int32_t flags) {
  return ((flags & kLinkCascadesDeletes) ? kRuleCascadeDeletes : 0) | ((flags & kLinkCascadesUpdates) ? kRuleCascade : 0);
}

}  // namespace

CSqlIntegrity::CSqlIntegrity(ISupports *databaseObject)
    : m_object(databaseObject),
      m_database(*static_cast<IDatabase *>(databaseObject->GetInterface(IID_IDatabase))),
      m_constraints(static_cast<IConstraint *>(databaseObject->GetInterface(IID_IConstraint))) {
  m_object->AddRef();
}

CSqlIntegrity::~CSqlIntegrity() {
  if (m_constraints) m_constraints->EndConstraints();
  m_object->Release();
}

void *CSqlIntegrity::GetInterface(int id) { return id == IID_IIntegrity ? static_cast<IIntegrity *>(this) : nullptr; }

bool CSqlIntegrity::ListRules(std::vector<CIntegrityRule> &rules) {
  if (!m_constraints) return false;
  const bool halves = m_database.GetServerType() == kServerHalves;
  CConstraintInfo entry;
  for (bool more = m_constraints->BeginConstraints(kConstraintLink, entry, ""); more;
       more = m_constraints->NextConstraint(entry)) {
    CIntegrityRule rule;
    rule.name = entry.name;
    rule.dependentTable = entry.table;
    rule.masterTable = entry.detail;
    rule.flags = RuleFlagsOfLink(entry.flags);
    const std::vector<std::string> &columns = entry.fields;
    const size_t pairs = columns.size() / 2;
    for (size_t k = 0; k < pairs; ++k) {
      rule.dependentFields.push_back(halves ? columns[k] : columns[2 * k]);
      rule.masterFields.push_back(halves ? columns[pairs + k] : columns[2 * k + 1]);
    }
    rules.push_back(std::move(rule));
  }
  m_constraints->EndConstraints();
  return true;
}

bool CSqlIntegrity::RunRuleStatement(int32_t kind, const CIntegrityRule &rule) {
  SqlStatementParts parts;
  parts.firstName = rule.dependentTable;
  parts.secondName = rule.name;
  parts.firstList = rule.dependentFields;
  parts.thirdName = rule.masterTable;
  parts.secondList = rule.masterFields;
  parts.flags = static_cast<uint32_t>(rule.flags);
  // Bracketed names on the embedded server; quoted where needed elsewhere.
  SQLMessage message(m_database.GetServerType(), 0);
  std::string text;
  if (!message.BuildStatement(kind, text, parts)) {
    // A name that cannot be written into a statement, or a drop without a name.
    PendingRuntimeError() = PendingError{kErrorUnwritableName, rule.name};
    return false;
  }
  return RunSqlWithCommit(*m_database.Record(), text);
}

bool CSqlIntegrity::AddRule(const CIntegrityRule &rule) { return RunRuleStatement(kStatementForeignKey, rule); }

bool CSqlIntegrity::DropRule(const CIntegrityRule &rule) { return RunRuleStatement(kStatementDropConstraint, rule); }

bool CSqlIntegrity::ChangeRule(const CIntegrityRule &rule) {
  std::vector<CIntegrityRule> rules;
  ListRules(rules);
  const auto old = std::find_if(rules.begin(), rules.end(), [&](const CIntegrityRule &r) { return r.name == rule.name; });
  if (!DropRule(rule)) return false;
  if (AddRule(rule)) return true;
  // The new definition was refused: the old rule comes back, and the
  // refusal stays the error to report.
  if (old != rules.end()) {
    const PendingError refusal = PendingRuntimeError();
    AddRule(*old);
    PendingRuntimeError() = refusal;
  }
  return false;
}

TableRequest CSqlIntegrity::TableOfDatabase(const std::string &table) {
  TableRequest request;
  request.tableName = Trimmed(table);
  request.databaseName = m_database.GetName();
  request.database = m_database.Record().get();
  request.tableType = 3;
  return request;
}

bool CSqlIntegrity::ListKeysOfKinds(int32_t kinds, const std::string &table, std::vector<CIndexConstraintInfo> &keys) {
  ReservedAreaTable open(TableOfDatabase(table));
  if (!open.Driver()) return false;
  const size_t before = keys.size();
  CConstraintInfo entry;
  for (bool more = m_constraints && m_constraints->BeginConstraints(kinds, entry, Trimmed(table)); more;
       more = m_constraints->NextConstraint(entry)) {
    CIndexConstraintInfo key;
    key.kind = entry.kind;
    key.flags = static_cast<uint32_t>(entry.flags);
    key.table = entry.table;
    key.name = entry.name;
    key.fields = entry.fields;
    for (const std::string &name : key.fields) {
      // The field's record itself, not the value it reads: it outlives the open.
      CVar record;
      CVar::Init(record);
      CVar::SetTag(record, TAG_NULL);
      if (const CVar *field = open.Driver()->FindFieldReference(name.c_str())) record = *field;
      key.fieldRecords.push_back(record);
    }
    keys.push_back(std::move(key));
  }
  if (m_constraints) m_constraints->EndConstraints();
  // The embedded server lists no keys: its table's primary key stands in.
  if (keys.size() == before && m_database.GetServerType() == kServerBrackets) {
    CIndexConstraintInfo key;
    key.kind = kConstraintPrimaryKey;
    key.table = Trimmed(table);
    if (open.Driver()->GetPrimaryKeyFields(key.fields, key.fieldRecords) && !key.fields.empty())
      keys.push_back(std::move(key));
  }
  return keys.size() > before;
}

bool CSqlIntegrity::ListKeys(const std::string &table, std::vector<CIndexConstraintInfo> &keys) {
  return ListKeysOfKinds(kConstraintPrimaryKey, table, keys);
}

bool CSqlIntegrity::ListUniqueKeys(const std::string &table, std::vector<CIndexConstraintInfo> &keys) {
  return ListKeysOfKinds(kConstraintPrimaryKey | kConstraintKey, table, keys);
}

bool CSqlIntegrity::ListFields(const std::string &table, std::vector<std::string> &names, std::vector<CVar> &records) {
  return ReservedAreaTable(TableOfDatabase(table)).ListFields(names, records);
}

bool CSqlIntegrity::ListTables(std::vector<std::string> &names) {
  auto *tables = static_cast<IEnumTableList *>(m_object->GetInterface(IID_IEnumTableList));
  if (!tables) return false;
  TableListEntry entry;
  for (bool more = tables->BeginTableList(0, entry); more; more = tables->NextTable(entry)) names.push_back(entry.name);
  return true;
}

ISupports *NewIntegrity(ISupports *databaseObject) {
  if (!databaseObject) return NewIntegrity(static_cast<SessionDatabase *>(nullptr));
  auto *database = static_cast<IDatabase *>(databaseObject->GetInterface(IID_IDatabase));
  if (!database) RaiseError(kSqlIntegrityErrorNotForThisDatabase);
  if (!database->IsStandard() && SQLMessage::IsStatementSupported(database->GetServerType(), kStatementColumnList))
    return new CSqlIntegrity(databaseObject);
  return NewIntegrity(database->Record().get());
}
