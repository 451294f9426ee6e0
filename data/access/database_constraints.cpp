// Constraint lists from a PostgreSQL server's catalog (other servers have no
// catalog statements here and list none). The table asked for goes into the
// statements as a quoted literal, so a name cannot change what they do.
#include "data/access/database_constraints.h"

#include <strings.h>

#include <cstring>
#include <memory>

#include "data/access/database_object.h"
#include "data/engine/engine_calls.h"
#include "data/engine/server_constraints.h"
#include "data/engine/work_area_context.h"

namespace {

constexpr uint16_t kSqlLanguage = 2;
constexpr int32_t kVisitingOrder[] = {kConstraintPrimaryKey, kConstraintLink,     kConstraintCheck,
                                      kConstraintNotNull,    kConstraintDefault, kConstraintKey};

// Server type 3's physical columns of keys and links: the fields from
// column 2 to 17, the linked table in 18, a link's linked fields from 19 to
// 34 and its two flags after them.
constexpr size_t kFirstFieldColumn = 2, kLastFieldColumn = 17, kLinkedTableColumn = 18, kLastLinkedColumn = 34,
                 kFirstLinkFlagColumn = 35;

bool SpreadsFields(int32_t kind, int32_t serverType) {
  return serverType == 3 && (kind == kConstraintPrimaryKey || kind == kConstraintKey || kind == kConstraintLink);
}

// Server types 3 and 5 answer clauses with their keywords.
bool ClausesHaveKeywords(int32_t serverType) { return serverType == 3 || serverType == 5; }

// Whether the text starts with the keyword (any case); it then loses the
// keyword and the blanks after it.
bool DropKeyword(std::string &text, const char *keyword) {
  const size_t length = std::strlen(keyword);
  if (text.size() < length || strncasecmp(text.c_str(), keyword, length) != 0) return false;
  size_t at = length;
  while (at < text.size() && text[at] == ' ') ++at;
  text.erase(0, at);
  return true;
}

bool StartsWithYes(const std::string &text) { return !text.empty() && (text[0] == 'Y' || text[0] == 'y'); }

// Each statement's "%T" stands for the condition on the table's name, and
// its rows come ordered by table, constraint and the fields' places.
constexpr const char *kKeys =
    "SELECT c.conname::text, t.relname::text, a.attname::text, t.relname::text"
    " FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid"
    " JOIN pg_namespace n ON n.oid = t.relnamespace"
    " CROSS JOIN LATERAL unnest(c.conkey) WITH ORDINALITY AS k(attnum, position)"
    " JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum"
    " WHERE c.contype = '%K' AND n.nspname = current_schema()%T"
    " ORDER BY t.relname, c.conname, k.position";
constexpr const char *kLinks =
    "SELECT c.conname::text, t.relname::text, a.attname::text, r.relname::text, ra.attname::text,"
    " CASE c.confupdtype WHEN 'c' THEN 'Y' ELSE 'N' END, CASE c.confdeltype WHEN 'c' THEN 'Y' ELSE 'N' END"
    " FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid"
    " JOIN pg_namespace n ON n.oid = t.relnamespace JOIN pg_class r ON r.oid = c.confrelid"
    " CROSS JOIN LATERAL unnest(c.conkey, c.confkey) WITH ORDINALITY AS k(attnum, refnum, position)"
    " JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum"
    " JOIN pg_attribute ra ON ra.attrelid = r.oid AND ra.attnum = k.refnum"
    " WHERE c.contype = 'f' AND n.nspname = current_schema()%T"
    " ORDER BY t.relname, c.conname, k.position";
constexpr const char *kChecks =
    "SELECT c.conname::text, t.relname::text, COALESCE(a.attname::text, ''), pg_get_constraintdef(c.oid)"
    " FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid"
    " JOIN pg_namespace n ON n.oid = t.relnamespace"
    " LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = c.conkey[1]"
    " WHERE c.contype = 'c' AND n.nspname = current_schema()%T"
    " ORDER BY t.relname, c.conname";
constexpr const char *kRequired =
    "SELECT t.relname || '_' || a.attname || '_not_null', t.relname::text, a.attname::text"
    " FROM pg_attribute a JOIN pg_class t ON t.oid = a.attrelid"
    " JOIN pg_namespace n ON n.oid = t.relnamespace"
    " WHERE a.attnotnull AND a.attnum > 0 AND NOT a.attisdropped AND t.relkind IN ('r', 'p')"
    " AND n.nspname = current_schema()%T"
    " ORDER BY t.relname, a.attnum";
constexpr const char *kDefaults =
    "SELECT t.relname || '_' || a.attname || '_default', t.relname::text, a.attname::text,"
    " pg_get_expr(d.adbin, d.adrelid)"
    " FROM pg_attrdef d JOIN pg_class t ON t.oid = d.adrelid"
    " JOIN pg_namespace n ON n.oid = t.relnamespace"
    " JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = d.adnum"
    " WHERE NOT a.attisdropped AND n.nspname = current_schema()%T"
    " ORDER BY t.relname, a.attnum";

void Replace(std::string &text, const char *marker, const std::string &value) {
  const size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, std::strlen(marker), value);
}

// The catalog statement of a kind for the database's driver; empty when it
// has none.
std::string CatalogStatement(const std::string &driverType, int32_t kind, const std::string &table) {
  if (strcasecmp(driverType.c_str(), "PGSQL") != 0) return {};
  std::string text;
  switch (kind) {
    case kConstraintPrimaryKey:
    case kConstraintKey:
      text = kKeys;
      Replace(text, "%K", kind == kConstraintPrimaryKey ? "p" : "u");
      break;
    case kConstraintLink: text = kLinks; break;
    case kConstraintCheck: text = kChecks; break;
    case kConstraintNotNull: text = kRequired; break;
    case kConstraintDefault: text = kDefaults; break;
    default: return {};
  }
  Replace(text, "%T", table.empty() ? "" : " AND lower(t.relname) = lower(" + QuoteSqlLiteral(table) + ")");
  return text;
}

// Every row of the statement's answer, each column as text; false when the
// statement fails.
bool ReadAnswer(ENGHandle database, const std::string &text, size_t columns,
                std::vector<std::vector<std::string>> &rows) {
  ENGHandle statement = 0, cursor = 0;
  struct Free {
    ENGHandle &statement, &cursor;
    ~Free() {
      if (cursor) EngineCloseHandle(&cursor);
      if (statement) EngineFreeStatement(&statement);
    }
  } freeing{statement, cursor};
  if (EngineAllocateStatement(database, kSqlLanguage, &statement) != 0 ||
      EnginePrepareStatementText(statement, text.c_str()) != 0 || EngineExecuteStatement(statement, &cursor) != 0 ||
      !cursor)
    return false;
  EngineCursorProperties properties{};
  if (EngineGetCursorProperties(cursor, &properties) != 0 || properties.fields < columns) return false;
  std::vector<EngineFieldDescriptor> fields(properties.fields);
  if (EngineGetFieldDescriptors(cursor, fields.data()) != 0) return false;
  std::vector<uint8_t> record(properties.recordSize + 1u);
  while (EngineFetchNextRecord(cursor, 0, record.data(), nullptr) == 0) {
    std::vector<std::string> row;
    for (size_t n = 0; n < columns; ++n) {
      std::vector<char> value(static_cast<size_t>(fields[n].length) + 1u, '\0');
      uint16_t blank = 0;
      if (EngineGetFieldValue(cursor, static_cast<int16_t>(n + 1), record.data(), value.data(), &blank) != 0) blank = 1;
      row.emplace_back(blank ? "" : std::string(value.data(), strnlen(value.data(), value.size())));
    }
    rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace

size_t ConstraintColumns(int32_t kind, int32_t serverType) {
  if (SpreadsFields(kind, serverType))
    return kind == kConstraintKey    ? kLastFieldColumn + 1
           : kind == kConstraintLink ? kFirstLinkFlagColumn + 2
                                     : kLinkedTableColumn + 1;
  switch (kind) {
    case kConstraintLink: return 7;
    case kConstraintKey:
    case kConstraintNotNull: return 3;
    default: return 4;
  }
}

ConstraintRow ReadConstraintRow(const std::vector<std::string> &physical, int32_t kind, int32_t serverType) {
  ConstraintRow row;
  auto column = [&](size_t n) { return n < physical.size() ? physical[n] : std::string(); };
  if (!SpreadsFields(kind, serverType)) {
    row.columns = physical;
    row.columns.resize(ConstraintColumns(kind, serverType));
    if (!column(2).empty()) row.fields.push_back(column(2));
    if (kind == kConstraintLink && !column(4).empty()) row.linked.push_back(column(4));
    return row;
  }
  // Names from the first column up to an empty one or the last.
  auto names = [&](size_t first, size_t last, std::vector<std::string> &out) {
    for (size_t n = first; n <= last && !column(n).empty(); ++n) out.push_back(column(n));
  };
  names(kFirstFieldColumn, kLastFieldColumn, row.fields);
  row.columns = {column(0), column(1), row.fields.empty() ? std::string() : row.fields[0]};
  if (kind == kConstraintKey) return row;
  row.columns.push_back(column(kLinkedTableColumn));
  if (kind == kConstraintLink) {
    names(kLinkedTableColumn + 1, kLastLinkedColumn, row.linked);
    row.columns.push_back(row.linked.empty() ? std::string() : row.linked[0]);
    row.columns.push_back(column(kFirstLinkFlagColumn));
    row.columns.push_back(column(kFirstLinkFlagColumn + 1));
  }
  return row;
}

std::string QuoteSqlLiteral(const std::string &text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

// The Database object's handle and driver are read at each use: the object
// may be closed and opened again on another alias meanwhile.
CConstraintList::CConstraintList(IDatabase &database)
    : m_handle([&database] { return database.GetHandle(); }),
      m_driverType([&database] { return std::string(database.GetDriverTypeText()); }),
      m_serverType([&database] { return database.GetServerType(); }) {}

CConstraintList::CConstraintList(const SessionDatabase &database)
    : m_handle([&database] { return database.handle; }),
      m_driverType([&database] { return database.driverType; }),
      m_serverType([&database] { return database.serverType; }) {}

bool CConstraintList::RunCatalog(int32_t kind) {
  m_rows.clear();
  m_row = 0;
  const int32_t serverType = m_serverType();
  const std::string text = CatalogStatement(m_driverType(), kind, m_table);
  std::vector<std::vector<std::string>> rows;
  if (!text.empty() && ReadAnswer(m_handle(), text, ConstraintColumns(kind, serverType), rows))
    for (const auto &row : rows) m_rows.push_back(ReadConstraintRow(row, kind, serverType));
  return !m_rows.empty();
}

bool CConstraintList::AdvanceToRow() {
  if (m_row < m_rows.size()) return true;
  if (m_kind) m_mask &= ~m_kind;
  for (int32_t kind : kVisitingOrder) {
    if (!(m_mask & kind)) continue;
    m_kind = kind;
    if (RunCatalog(kind)) return true;
    m_mask &= ~kind;
  }
  m_kind = 0;
  return false;
}

bool CConstraintList::BeginConstraints(int32_t kinds, CConstraintInfo &description, const std::string &table) {
  EndConstraints();
  m_mask = kinds;
  m_table = table;
  return NextConstraint(description);
}

bool CConstraintList::NextConstraint(CConstraintInfo &description) {
  description = CConstraintInfo();
  if (!AdvanceToRow()) return false;
  const bool keywords = ClausesHaveKeywords(m_serverType());
  const std::vector<std::string> &first = m_rows[m_row].columns;
  description.kind = m_kind;
  description.name = first[0];
  description.table = first[1];
  if (m_kind == kConstraintPrimaryKey || m_kind == kConstraintLink) description.detail = first[3];
  if (m_kind == kConstraintLink) {
    if (StartsWithYes(first[5])) description.flags |= kLinkCascadesUpdates;
    if (StartsWithYes(first[6])) description.flags |= kLinkCascadesDeletes;
  }
  const bool clauseKind = m_kind == kConstraintCheck || m_kind == kConstraintDefault;
  std::string clause;
  bool clauseFlag = false;
  if (clauseKind) {
    clause = first[3];
    // "CHECK (condition)" gives the condition: the word, the blanks and
    // the opening parenthesis go here, the closing one at the end.
    if (keywords && m_kind == kConstraintCheck && DropKeyword(clause, "CHECK") && !clause.empty()) {
      clause.erase(0, 1);
      clauseFlag = true;
    }
    if (keywords && m_kind == kConstraintDefault) DropKeyword(clause, "DEFAULT");
  }
  bool fields = false;
  // The rows of one constraint follow each other.
  for (const size_t firstRow = m_row; m_row < m_rows.size() && m_rows[m_row].columns[0] == description.name &&
                                      m_rows[m_row].columns[1] == description.table;
       ++m_row) {
    const ConstraintRow &row = m_rows[m_row];
    fields = fields || !row.fields.empty();
    if (m_kind != kConstraintCheck || m_row == firstRow)
      description.fields.insert(description.fields.end(), row.fields.begin(), row.fields.end());
    if (m_kind == kConstraintLink) description.fields.insert(description.fields.end(), row.linked.begin(), row.linked.end());
    if (clauseKind && m_row != firstRow) clause += row.columns[3];
  }
  if (clauseFlag && !clause.empty()) clause.pop_back();
  if (clauseKind) description.detail = clause;
  return fields;
}

void CConstraintList::EndConstraints() {
  m_rows.clear();
  m_row = 0;
  m_kind = 0;
  m_mask = 0;
  m_table.clear();
}

namespace {

class CServerConstraintService : public IServerConstraints {
 public:
  bool FindServerConstraint(const SessionDatabase &database, int32_t kind, const std::string &table,
                            ServerConstraint &found) override {
    CConstraintList list(database);
    CConstraintInfo info;
    if (!list.BeginConstraints(kind, info, table)) return false;
    found.kind = info.kind;
    found.name = info.name;
    found.fields = info.fields;
    found.detail = info.detail;
    return true;
  }
  bool ListServerConstraints(const SessionDatabase &database, int32_t mask, const std::string &table,
                             std::vector<ServerConstraint> &items) override {
    CConstraintList list(database);
    CConstraintInfo info;
    for (bool more = list.BeginConstraints(mask, info, table); more; more = list.NextConstraint(info))
      items.push_back({info.kind, info.name, info.fields, info.detail});
    list.EndConstraints();
    return true;
  }
};

}  // namespace

void InstallServerConstraintList() {
  static CServerConstraintService service;
  InstallServerConstraints(&service);
}
