// The Query class: prepare, execute and hand the result cursor to the
// rowset; the open and close sequence of `active` with its events; the
// choice of database and session.
#include "data/access/query_object.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "data/access/data_property_ids.h"
#include "data/access/database_object.h"
#include "data/access/rowset.h"
#include "data/access/session_object.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_names.h"
#include "data/engine/work_area_context.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/event_firing.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kChangeWhileActiveError = 39;
constexpr int kNotADatabaseError = 38;
constexpr int kEmptySqlError = 52;
constexpr int kNotASessionError = 64;
constexpr int kDatabaseNotOpenError = 241;
constexpr int kNotLiveError = 123;
constexpr uint16_t kSqlLanguage = 2;

bool IsLogicalFalse(const TaskResult &result) { return result && (*result)->tag == TAG_LOGICAL && !(*result)->w0.n; }

void SkipBlanks(const std::string &text, size_t &at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
}

bool TakeWord(const std::string &text, size_t &at, const char *word) {
  SkipBlanks(text, at);
  const size_t length = std::strlen(word);
  if (strncasecmp(text.c_str() + at, word, length) != 0) return false;
  at += length;
  return at == text.size() || !(std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_');
}

}  // namespace

std::string PlainTableOfSelect(const std::string &sql) {
  size_t at = 0;
  if (!TakeWord(sql, at, "SELECT")) return {};
  SkipBlanks(sql, at);
  if (at >= sql.size() || sql[at] != '*') return {};
  ++at;
  if (!TakeWord(sql, at, "FROM")) return {};
  SkipBlanks(sql, at);
  std::string table;
  if (at < sql.size() && (sql[at] == '"' || sql[at] == '\'')) {
    const char quote = sql[at];
    const size_t end = sql.find(quote, at + 1);
    if (end == std::string::npos) return {};
    table = sql.substr(at + 1, end - at - 1);
    at = end + 1;
  } else {
    const size_t start = at;
    while (at < sql.size() && !std::isspace(static_cast<unsigned char>(sql[at])) && sql[at] != ';') ++at;
    table = sql.substr(start, at - start);
    // A table named through a database (":db:table") is left to SQL.
    if (table.empty() || table[0] == ':') return {};
  }
  SkipBlanks(sql, at);
  if (at < sql.size() && sql[at] == ';') ++at;
  SkipBlanks(sql, at);
  return at == sql.size() ? table : std::string();
}

CXenoQuery::CXenoQuery() { TakeSessionDatabase(CurrentSession()); }

CXenoQuery::~CXenoQuery() {
  try {
    if (CXenoRowSet *rowset = RowsetOf(m_rowset)) rowset->CloseRowset(true);
    FreeStatement();
  } catch (...) {
    // Reported by the rowset; the query goes all the same.
  }
  if (m_rowset) m_rowset->Release();
  if (m_databaseObject) m_databaseObject->Release();
  if (m_sessionObject) m_sessionObject->Release();
}

void *CXenoQuery::GetInterface(int id) {
  switch (id) {
    case IID_IQueryProps: return static_cast<IQueryProps *>(this);
    case IID_IName: return static_cast<IName *>(this);
    default: return nullptr;
  }
}

void CXenoQuery::CreateRowset(ISupports *face) { m_rowset = NewRowset(face); }

void CXenoQuery::TakeSessionDatabase(int32_t session) {
  CWorkAreaContext &context = GetSessionContext(session);
  m_database.reset();
  for (const auto &database : context.databases)
    if (database && database.get() == context.currentDatabase) m_database = database;
}

// ---- Properties ----
int32_t CXenoQuery::Active(int32_t value, int set) {
  if (!set || (value != 0) == (m_active != 0)) return m_active;
  ISupports *face = m_wrapper;
  if (value) {
    // A refused open leaves the query closed.
    if (IsLogicalFalse(FireCanOpen(face))) return m_active;
    if (!m_sql.empty()) {
      if (!m_statement && m_shortcutTable.empty()) PrepareStatement();
      Execute();
      if (!RowsetOf(m_rowset)->Handle()) return m_active;
      FireOnOpen(face);
    }
    m_active = 1;
  } else {
    if (IsLogicalFalse(FireCanClose55(face))) return m_active;
    Close();
    FireOnClose(face);
    m_active = 0;
  }
  return m_active;
}

ISupports *CXenoQuery::Database(ISupports *database, int set) {
  if (set) {
    if (m_active) RaiseError(kChangeWhileActiveError);
    IDatabase *opened = DatabaseOf(database);
    if (!opened) RaiseError(kNotADatabaseError);
    database->AddRef();
    if (m_databaseObject) m_databaseObject->Release();
    m_databaseObject = database;
    m_database = opened->Record();
  }
  return m_databaseObject;
}

ISupports *CXenoQuery::Session(ISupports *session, int set) {
  if (set) {
    if (m_active) RaiseError(kChangeWhileActiveError);
    if (!SessionOf(session)) RaiseError(kNotASessionError);
    session->AddRef();
    if (m_sessionObject) m_sessionObject->Release();
    m_sessionObject = session;
    if (m_databaseObject) m_databaseObject->Release();
    m_databaseObject = nullptr;
    TakeSessionDatabase(SessionNumberOf(session));
  }
  return m_sessionObject;
}

const char *CXenoQuery::Sql(const char *text, int set) {
  if (set) {
    const bool wasActive = m_active;
    if (wasActive) Active(0, 1);
    FreeStatement();
    m_shortcutTable.clear();
    m_sql = text ? text : "";
    if (wasActive) Active(1, 1);
  }
  return m_sql.c_str();
}

int32_t CXenoQuery::Unidirectional(int32_t value, int set) {
  if (set) m_unidirectional = value != 0;
  return m_unidirectional;
}

int32_t CXenoQuery::Constrained(int32_t value, int set) {
  if (set) m_constrained = value != 0;
  return m_constrained;
}

int32_t CXenoQuery::RequestLive(int32_t value, int set) {
  if (set) m_requestLive = value != 0;
  return m_requestLive;
}

int32_t CXenoQuery::UpdateWhere(int32_t value, int set) {
  if (set) {
    m_updateWhere = value;
    if (value == 0 || value == 1 || value == 2) m_updateMode = value == 1 ? 2 : value == 2 ? 1 : 0;
  }
  return m_updateWhere;
}

// ---- Prepare, execute, close ----
int32_t CXenoQuery::Prepare(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0)) return 0;
  if (!m_active) PrepareStatement();
  return 1;
}

int32_t CXenoQuery::Requery(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0)) return 0;
  if (CXenoRowSet *rowset = RowsetOf(m_rowset)) rowset->CloseRowset(false);
  m_active = 0;
  Active(1, 1);
  return 1;
}

void CXenoQuery::PrepareStatement() {
  if (m_sql.empty()) RaiseError(kEmptySqlError);
  if (!m_database || !m_database->handle) RaiseErrorText(kDatabaseNotOpenError, m_database ? m_database->name.c_str() : "");
  FreeStatement();
  m_shortcutTable.clear();
  // A plain select of one table opens the table itself.
  m_shortcutTable = PlainTableOfSelect(m_sql);
  if (!m_shortcutTable.empty()) return;
  std::string text = m_sql;
  uint16_t result = EngineAllocateStatement(m_database->handle, kSqlLanguage, &m_statement);
  if (result == 0) {
    if (m_requestLive)
      EngineSetProperty(m_statement, kPropStatementAnswerMode, 1);
    else if (m_database->standard)
      EngineSetProperty(m_statement, kPropStatementNotLive, 1);
    else
      EngineSetProperty(m_statement, kPropStatementAnswerMode, 2);
    if (m_unidirectional) EngineSetProperty(m_statement, kPropStatementUnidirectional, 1);
    if (m_constrained) EngineSetProperty(m_statement, kPropStatementConstrained, 1);
    result = EnginePrepareStatementText(m_statement, text.c_str());
  }
  if (result) {
    FreeStatement();
    RaiseQueryError(result);
  }
}

void CXenoQuery::RaiseQueryError(uint16_t result) {
  if (result == kEngLiveAnswerImpossible && m_requestLive) {
    RaiseErrorText(kNotLiveError, m_database ? m_database->name.c_str() : "");
  }
  RaiseEngineError(result, true);
}

void CXenoQuery::Execute() {
  ENGHandle cursor = 0;
  uint16_t result;
  if (!m_shortcutTable.empty()) {
    // A directory's table type comes from its extension; a server names
    // its tables without one.
    const int32_t type = TableTypeFromExtension(m_shortcutTable);
    const char *driverType =
        !m_database->standard ? "" : TableTypeName(type == kUnknownTableType ? kKoralTableType : type);
    result = OpenTableCursorWithCharset(m_database->handle, m_shortcutTable.c_str(), driverType, 0,
                                        m_requestLive ? 0 : 1, 0, m_database->standard ? 0 : 2, &cursor);
  } else {
    result = EngineExecuteStatement(m_statement, &cursor);
  }
  if (result) RaiseQueryError(result);
  if (!cursor) return;
  EngineSetProperty(cursor, kPropCursorUpdateMode, m_updateMode);
  RowsetOf(m_rowset)->OpenOnCursor(cursor, m_database->standard, false);
  // A statement without parameters is not run again: it goes.
  FreeStatement();
}

void CXenoQuery::Close() {
  if (CXenoRowSet *rowset = RowsetOf(m_rowset)) rowset->CloseRowset(false);
  FreeStatement();
}

void CXenoQuery::FreeStatement() {
  if (m_statement) EngineFreeStatement(&m_statement);
  m_statement = 0;
}

// ---- The script class ----
namespace {

template <auto Op>
constexpr PropertyDescriptor QueryRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_IQueryProps, Accessor<Op>);
}
constexpr uint32_t kReadOnly = kPropReadOnly | kPropNeverStreamed;
PropertyDescriptor handleRow = QueryRow<&IQueryProps::Handle>(kPropIdQueryHandle, "handle", kPropTypeInteger, kReadOnly);
PropertyDescriptor parentRow = QueryRow<&IQueryProps::Parent>(kPropIdQueryParent, "parent", kPropTypeObject, kReadOnly);
PropertyDescriptor sessionRow = QueryRow<&IQueryProps::Session>(kPropIdQuerySession, "session", kPropTypeObject);
PropertyDescriptor databaseRow = QueryRow<&IQueryProps::Database>(kPropIdQueryDatabase, "database", kPropTypeObject);
PropertyDescriptor sqlRow = QueryRow<&IQueryProps::Sql>(kPropIdQuerySql, "sql", kPropTypeText);
PropertyDescriptor constrainedRow =
    QueryRow<&IQueryProps::Constrained>(kPropIdQueryConstrained, "constrained", kPropTypeLogical);
PropertyDescriptor requestLiveRow =
    QueryRow<&IQueryProps::RequestLive>(kPropIdQueryRequestLive, "requestLive", kPropTypeLogical);
PropertyDescriptor unidirectionalRow =
    QueryRow<&IQueryProps::Unidirectional>(kPropIdQueryUnidirectional, "unidirectional", kPropTypeLogical);
PropertyDescriptor updateWhereRow =
    QueryRow<&IQueryProps::UpdateWhere>(kPropIdQueryUpdateWhere, "updateWhere", kPropTypeInteger);
PropertyDescriptor activeRow = QueryRow<&IQueryProps::Active>(kPropIdQueryActive, "active", kPropTypeLogical);
PropertyDescriptor rowsetRow = QueryRow<&IQueryProps::Rowset>(kPropIdQueryRowset, "rowset", kPropTypeObject, kReadOnly);
PropertyDescriptor *const queryProperties[] = {
    &ClassNameRow,   &handleRow,      &parentRow,         &sessionRow,     &databaseRow, &sqlRow, &constrainedRow,
    &requestLiveRow, &unidirectionalRow, &updateWhereRow, &activeRow,      &rowsetRow,   nullptr};

template <int32_t (IQueryProps::*Op)(const CMethodArguments &)>
int32_t Call(IQueryProps &query, const CMethodArguments &arguments) {
  return (query.*Op)(arguments);
}
constexpr int32_t logicalResult[] = {kTypeLogical};
constexpr NativeSignature logicalVarArgs = {1 | kSignatureVarArgs, logicalResult};
MethodDescriptor queryMethods[] = {
    {-1, "prepare", IID_IQueryProps, VarArgsMethod<IQueryProps, int32_t, Call<&IQueryProps::Prepare>>(),
     &logicalVarArgs},
    {-1, "requery", IID_IQueryProps, VarArgsMethod<IQueryProps, int32_t, Call<&IQueryProps::Requery>>(),
     &logicalVarArgs},
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int32_t queryEvents[] = {54, 55, 57, 56, kEndOfEvents};  // canOpen, canClose, onOpen, onClose
const ClassDescriptor queryClass = {"Query", queryProperties, queryMethods, queryEvents};
CDispatchMap *queryClassMap = nullptr;

// "Query::Query": no argument, or the SQL text to open at once.
ISupports *NewQuery(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  std::string text;
  return arguments.OptionalText(text) ? NewQueryObject(text) : nullptr;
}

constexpr int32_t constructorTypes[] = {kTypeObject};
const BuiltinDescriptor constructorRecord = {"Query::Query", NativeEntryOf(&NewQuery), 1 | kBuiltinVarArgs,
                                             constructorTypes};

}  // namespace

// Named by the layer's installation, so that programs keep this module.
extern const bool queryClassRegistered = RegisterBuiltinDescriptor(constructorRecord);

ISupports *CXenoQuery::ScriptObject() { return WrapperOf(this, m_wrapper, queryClass, queryClassMap); }

ISupports *NewQueryObject(const std::string &sql) {
  auto *query = new CXenoQuery;
  ISupports *face = HandOverToFace(*query, query->ScriptObject());
  query->CreateRowset(face);
  if (sql.empty()) return face;
  try {
    query->Sql(sql.c_str(), 1);
    query->Active(1, 1);
  } catch (...) {
    face->Release();
    throw;
  }
  return face;
}
