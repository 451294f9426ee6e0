// The Query and StoredProc classes: prepare, execute and hand the result
// cursor to the rowset; the open and close sequence of `active` with its
// events; the choice of database and session; the rewrites of the SQL text.
// The internal queries of RunSqlStatement save their answer into a table,
// hand it to a work area or read it once.
#include "data/access/query_object.h"

#include <algorithm>

#include <strings.h>

#include <cctype>
#include <cstring>
#include <utility>

#include "data/access/data_property_ids.h"
#include "data/access/database_object.h"
#include "data/access/field_object.h"
#include "data/access/object_array.h"
#include "data/access/query_files.h"
#include "data/access/rowset.h"
#include "data/access/rowset_notify.h"
#include "data/access/session_object.h"
#include "data/access/sql_rewriting.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/login_sources.h"
#include "data/engine/progress_words.h"
#include "data/engine/request_grants.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_names.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/file_name_resolution.h"
#include "foundation/html_writer.h"
#include "foundation/interface_ids.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/kept_raise.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/associative_array.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "script/compiler/variable_area.h"
#include "objects/event_firing.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kChangeWhileActiveError = 39;
constexpr int kSqlFileType = 3;  // ".sql"
constexpr int kQueryObjectNotADatabaseError = 38;
constexpr int kEmptySqlError = 52;
constexpr int kQueryObjectNotASessionError = 64;
constexpr int kQueryObjectDatabaseNotOpenError = 241;
constexpr int kNotLiveError = 123;
constexpr int kNoRowsetNoticesError = 60;

// Blanks, ";" and comments alone are no statement: such a text is as empty
// as "" (a statement with anything else in it goes to the SQL engine).
bool QuerySqlHoldsNoStatement(const std::string &text) {
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';') {
      ++i;
    } else if (text.compare(i, 2, "--") == 0) {
      i = text.find('\n', i);
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? std::string::npos : end + 2;
    } else {
      return false;
    }
  }
  return true;
}
constexpr int kAliasInUseError = 180;
constexpr uint16_t kQueryObjectSqlLanguage = 2;
// The end of execution that leaves the error pending for the caller.
constexpr int32_t kEndExecutionErrorPending = kEndExecModalDialogError;

// A password for the table the engine could not open without one, added
// to the current session's list (in the engine's character set); false
// when none was had or the engine refused it.
bool AddObtainedPassword() {
  std::string password;
  if (!ObtainPassword(password)) return false;
  IDatabaseEngine *engine = GetEngineInterface();
  const ENGHandle session = CurrentContext().engineSession;
  const bool added = engine && engine->AddSessionPassword(session, password.c_str());
  // A login form's password serves only the browser session that typed it.
  if (added && GetHtmlWriter().IsServingRequest()) NoteRequestPassword(session, password);
  explicit_bzero(password.data(), password.size());
  return added;
}

// The results by which the engine says that an open needs a login or a
// table password. Our engine's 0x2901 is a write to a read-only field,
// which no login page mends: it stays the engine's error.
bool IsLoginResult(uint16_t result) {
  return result == kEngPasswordRequired || result == kEngWrongPassword || result == kEngProtectedTableNoLogon;
}

bool IsLogicalFalse(const TaskResult &result) { return result && (*result)->tag == TAG_LOGICAL && !(*result)->w0.n; }

void QueryObjectSkipBlanks(const std::string &text, size_t &at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
}

bool TakeWord(const std::string &text, size_t &at, const char *word) {
  QueryObjectSkipBlanks(text, at);
  const size_t length = std::strlen(word);
  if (strncasecmp(text.c_str() + at, word, length) != 0) return false;
  at += length;
  return at == text.size() || !(std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_');
}

// A name of at least six characters ending in the query files' extension.
bool NamesQueryFile(const std::string &name) {
  return name.size() >= 6 && strcasecmp(name.c_str() + name.size() - 4, ".qry") == 0;
}

}  // namespace

std::string PlainTableOfSelect(const std::string &sql) {
  size_t at = 0;
  if (!TakeWord(sql, at, "SELECT")) return {};
  QueryObjectSkipBlanks(sql, at);
  if (at >= sql.size() || sql[at] != '*') return {};
  ++at;
  if (!TakeWord(sql, at, "FROM")) return {};
  QueryObjectSkipBlanks(sql, at);
  std::string table;
  if (at < sql.size() && (sql[at] == '"' || sql[at] == '\'')) {
    const char quote = sql[at];
    const size_t end = sql.find(quote, at + 1);
    if (end == std::string::npos) return {};
    table = sql.substr(at + 1, end - at - 1);
    at = end + 1;
  } else {
    const size_t start = at;
    // A list of tables ("from a,b") is a join, left to SQL.
    while (at < sql.size() && !std::isspace(static_cast<unsigned char>(sql[at])) && sql[at] != ';' && sql[at] != ',')
      ++at;
    table = sql.substr(start, at - start);
    // A table named through a database (":db:table") is left to SQL.
    if (table.empty() || table[0] == ':') return {};
  }
  QueryObjectSkipBlanks(sql, at);
  if (at < sql.size() && sql[at] == ';') ++at;
  QueryObjectSkipBlanks(sql, at);
  return at == sql.size() ? table : std::string();
}

CXenoQuery::CXenoQuery(QueryKind kind) : m_kind(kind), m_requestLive(kind != QueryKind::kInternal) {
  m_position.SetIconBitmap(kQueryIconBitmap);
  TakeSessionDatabase(CurrentSession());
  m_paramsArray = new CAssociativeArray;
  m_params = HandOverToFace(*m_paramsArray, m_paramsArray->ScriptObject());
}

CXenoQuery::~CXenoQuery() {
  // A row written at the close may fail: the error waits for the instruction
  // that let the query go to finish.
  CKeepRaises keep;
  LeaveOpenQueries();
  MasterSource(nullptr, 1);
  try {
    if (CXenoRowSet *rowset = RowsetOf(m_rowset)) rowset->CloseRowset(true);
    FreeStatement();
  } catch (...) {
    // Reported by the rowset; the query goes all the same.
  }
  ClearParameters();
  m_params->Release();
  if (m_rowset) m_rowset->Release();
  UseDatabaseObject(nullptr);
  if (m_sessionObject) m_sessionObject->Release();
}

void *CXenoQuery::GetInterface(int id) {
  switch (id) {
    case IID_IQueryProps: return static_cast<IQueryProps *>(this);
    case IID_IName: return static_cast<IName *>(this);
    case IID_IKey: return static_cast<IKey *>(this);
    case IID_CCompanionPositionObject: return static_cast<ICompanionPositionObject *>(&m_position);
    default: return nullptr;
  }
}

int32_t CXenoQuery::IntegerKey() {
  ISupports *before = m_sessionObject ? m_sessionObject : m_rowset;
  auto *key = before ? GetInterfaceAs<IKey>(before, IID_IKey) : nullptr;
  int32_t value = 0;
  return key ? key->GetKey(value) + 1 : -100;
}

void CXenoQuery::CreateRowset(ISupports *face) { m_rowset = NewRowset(face); }

void CXenoQuery::LeaveOpenQueries() {
  if (!m_database) return;
  auto &list = m_database->openQueries;
  list.erase(std::remove(list.begin(), list.end(), static_cast<ISupports *>(this)), list.end());
}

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
      if (!m_statement && m_shortcutTable.empty()) ProcedureMode() ? PrepareStoredProcedure() : QueryPrepare(0, -1);
      if (!ProcedureMode()) BindParameters();
      QueryExecute(nullptr);
      // A procedure that gives no rows has run all the same.
      if (!ProcedureMode() && !RowsetOf(m_rowset)->Handle()) return m_active;
      FireOnOpen(face);
    }
    m_active = 1;
    // Run again (requery), it is listed once.
    LeaveOpenQueries();
    if (m_database) m_database->openQueries.push_back(this);
  } else {
    if (IsLogicalFalse(FireCanClose55(face))) return m_active;
    LeaveOpenQueries();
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
    if (!opened) RaiseError(kQueryObjectNotADatabaseError);
    UseDatabaseObject(database);
    m_database = opened->Record();
  }
  return m_databaseObject;
}

void CXenoQuery::UseDatabaseObject(ISupports *database) {
  if (database) {
    database->AddRef();
    DatabaseOf(database)->RegisterQuery(this, 1);
  }
  if (m_databaseObject) {
    DatabaseOf(m_databaseObject)->RegisterQuery(this, 0);
    m_databaseObject->Release();
  }
  m_databaseObject = database;
}

ISupports *CXenoQuery::Session(ISupports *session, int set) {
  if (set) {
    if (m_active) RaiseError(kChangeWhileActiveError);
    if (!SessionOf(session)) RaiseError(kQueryObjectNotASessionError);
    session->AddRef();
    if (m_sessionObject) m_sessionObject->Release();
    m_sessionObject = session;
    UseDatabaseObject(nullptr);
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
    SetSqlText(text ? text : "");
    if (wasActive) Active(1, 1);
  }
  return m_sql.c_str();
}

void CXenoQuery::SetSqlText(const std::string &text) {
  m_sql = m_procedureName = m_workingSql = text;
  // "@name" stands for the statement kept in the file of that name: a query
  // file (".qry") keeps it among its other lines, any other file (".sql"
  // when the name has no extension) is the statement.
  if (text.size() > 1 && text[0] == '@') {
    const std::string name = text.substr(1);
    std::string fileText;
    if (NamesQueryFile(name)) {
      ReadQueryFileSql(name.c_str(), fileText, m_workingSql);
    } else {
      CFileName path;
      NormalizeFileName(path, kSqlFileType, name.c_str(), 0);
      ReadTextFile(path, m_workingSql);
    }
  }
  if (!m_workingSql.empty()) ParseParameterMarkers();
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
  if (!m_active) ProcedureMode() ? PrepareStoredProcedure() : QueryPrepare(0, -1);
  return 1;
}

ISupports *CXenoQuery::MasterSource(ISupports *master, int set) {
  if (!set) return m_masterSource;
  // A query stands for its rowset.
  ISupports *rowset = master;
  if (IQueryProps *query = master ? GetInterfaceAs<IQueryProps>(master, IID_IQueryProps) : nullptr)
    rowset = query->Rowset();
  IRowSetNotify *notices = rowset ? GetInterfaceAs<IRowSetNotify>(rowset, IID_IRowSetNotify) : nullptr;
  if (master && !notices) RaiseError(kNoRowsetNoticesError);
  if (m_masterSource)
    if (auto *old = GetInterfaceAs<IRowSetNotify>(m_masterSource, IID_IRowSetNotify)) old->RemoveNotifiee(this);
  m_masterSource = nullptr;
  if (notices) {
    notices->AddNotifiee(this, false);
    m_masterSource = rowset;
  }
  return m_masterSource;
}

int32_t CXenoQuery::AutoRequery(int32_t value, int set) {
  if (set) m_autoRequery = value;
  return m_autoRequery;
}

int32_t CXenoQuery::Notify(int32_t code) {
  if (code == kRowsetNoticeFieldsGone) {
    m_masterSource = nullptr;
  } else if (code > kRowsetNoticeLastQuestion && code != kRowsetNoticeClosed) {
    RunAgain();
  }
  return 1;
}

bool CXenoQuery::MasterFieldValue(const std::string &name, CVar &cell) {
  CXenoRowSet *master = m_masterSource ? RowsetOf(m_masterSource) : nullptr;
  auto *fields = master && master->Fields() ? GetInterfaceAs<IInternalIndex>(master->Fields(), IID_IInternalIndex) : nullptr;
  ISupports *element = nullptr;
  int32_t number = 0;
  if (!fields || !fields->FindByName(name.c_str(), &number, &element) || !element) return false;
  IFieldProps *field = GetInterfaceAs<IFieldProps>(element, IID_IFieldProps);
  if (!field) return false;
  if (!master->EndOfSet()) {
    field->Value(cell, 0);
    return true;
  }
  // Past the master's rows: the blank of the field's type.
  const std::string type = field->Type();
  const uint8_t tag = type == "date"      ? TAG_BLANK_DATE
                      : type == "logical" ? TAG_BLANK_LOGICAL
                      : type == "character" || type == "memo" || type.empty() ? TAG_BLANK_STRING
                                                                              : TAG_BLANK_FLOAT;
  CVar::Release(cell);
  CVar::SetBlank(cell, tag, 0);
  return true;
}

void CXenoQuery::RunAgain() {
  // A rowset that refuses to close (canClose) keeps its rows: nothing is run again.
  if (CXenoRowSet *rowset = RowsetOf(m_rowset); rowset && !rowset->CloseRowset(false)) return;
  // A procedure is prepared again with the values it has now.
  if (ProcedureMode()) Close();
  m_active = 0;
  Active(1, 1);
}

int32_t CXenoQuery::Requery(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0)) return 0;
  // A rowset that refuses to close (canClose) keeps its rows: nothing is run again.
  if (CXenoRowSet *rowset = RowsetOf(m_rowset); rowset && !rowset->CloseRowset(false)) return 0;
  // A procedure is prepared again with the values it has now.
  if (ProcedureMode()) Close();
  m_active = 0;
  Active(1, 1);
  return 1;
}

void CXenoQuery::QueryPrepare(uint32_t flags, int16_t aliasNameId) {
  // The working SQL: a query file's statement stands for "@name".
  if (QuerySqlHoldsNoStatement(m_workingSql)) RaiseError(kEmptySqlError);
  m_prepareFlags = flags;
  const bool toWorkArea = (flags & kPrepareToWorkArea) && !(flags & kPrepareNoWorkArea);
  if (toWorkArea) m_requestLive = 1;
  if (aliasNameId != -1 && GetNameEntry(aliasNameId).word >= 0) {
    PendingRuntimeError() = PendingError{kAliasInUseError, GetNameEntry(aliasNameId).text};
    EndExecution();
  }
  m_aliasNameId = aliasNameId;
  if (!m_database || !m_database->handle) RaiseErrorText(kQueryObjectDatabaseNotOpenError, m_database ? m_database->name.c_str() : "");
  FreeStatement();
  m_shortcutTable.clear();
  // A Query's plain select of one table opens the table itself.
  if (m_kind == QueryKind::kQuery) m_shortcutTable = PlainTableOfSelect(m_workingSql);
  if (!m_shortcutTable.empty()) return;
  std::string text = m_workingSql;
  uint16_t result = EngineAllocateStatement(m_database->handle, kQueryObjectSqlLanguage, &m_statement);
  if (result == 0) {
    SetCurrentQueryNameId(m_position.GetMemberId());
    if (m_requestLive)
      EngineSetProperty(m_statement, kPropStatementAnswerMode, 1);
    else if (m_database->standard)
      EngineSetProperty(m_statement, kPropStatementNotLive, 1);
    else
      EngineSetProperty(m_statement, kPropStatementAnswerMode, 2);
    if (m_unidirectional) EngineSetProperty(m_statement, kPropStatementUnidirectional, 1);
    if (m_constrained) EngineSetProperty(m_statement, kPropStatementConstrained, 1);
    try {
      result = EnginePrepareStatementText(m_statement, text.c_str());
      if (result == kEngPasswordRequired && AddObtainedPassword())
        result = EnginePrepareStatementText(m_statement, text.c_str());
    } catch (...) {
      FreeStatement();
      throw;
    }
  }
  if (result) {
    // Freed once the failure is raised: freeing is an engine call, and a
    // successful one empties the failure's error stack.
    struct FreedAfterwards {
      CXenoQuery &query;
      ~FreedAfterwards() { query.FreeStatement(); }
    } freed{*this};
    RaiseQueryError(result);
  }
  if (toWorkArea) m_workArea = static_cast<int16_t>(FindFreeWorkArea(true, kNoWorkArea));
}

void CXenoQuery::EndExecution() { throw CEndIntExecException(kEndExecutionErrorPending); }

void CXenoQuery::RaiseQueryError(uint16_t result) {
  if (result == kEngLiveAnswerImpossible && m_requestLive) {
    RaiseErrorText(kNotLiveError, m_database ? m_database->name.c_str() : "");
  }
  // A served request that carried no login gets the login page of the
  // table's kind; one whose login failed gets the engine's error.
  if (IsLoginResult(result) && GetHtmlWriter().IsServingRequest() && LoginAnswered() == 0) {
    throw CHTMLNoPasswordException(result == kEngProtectedTableNoLogon ? kKoralPasswordLogin : kParadoxPasswordLogin,
                                   CurrentQueryNameId());
  }
  if (m_prepareFlags & kPrepareReportErrors) {
    RaiseEngineError(result, false);
    EndExecution();
  }
  RaiseEngineError(result, true);
}

CMerlaDriver *CXenoQuery::QueryExecute(const TableRequest *answerRequest) {
  ENGHandle cursor = 0;
  uint16_t result;
  SetCurrentQueryNameId(m_position.GetMemberId());
  if (!m_shortcutTable.empty()) {
    result = OpenShortcutTable(cursor);
    if (result == kEngPasswordRequired && AddObtainedPassword()) result = OpenShortcutTable(cursor);
  } else {
    result = EngineExecuteStatement(m_statement, &cursor);
  }
  if (result) RaiseQueryError(result);
  CMerlaDriver *driver = nullptr;
  const bool rowsetTakesCursor =
      m_kind != QueryKind::kInternal || (m_prepareFlags & (kPrepareProcedure | kPrepareToWorkArea | kPrepareNoWorkArea));
  if (cursor && answerRequest) {
    SaveAnswer(*answerRequest, cursor);
  } else if (cursor && m_kind == QueryKind::kInternal && rowsetTakesCursor) {
    driver = HandAnswerToDriver(cursor);
  } else if (cursor && rowsetTakesCursor) {
    EngineSetProperty(cursor, kPropCursorUpdateMode, m_updateMode);
    CXenoRowSet *rowset = RowsetOf(m_rowset);
    auto *database = m_databaseObject ? GetInterfaceAs<IDatabaseProps>(m_databaseObject, IID_IDatabaseProps) : nullptr;
    rowset->SetCacheUpdates(database && database->CacheUpdates(0, 0));
    rowset->OpenOnCursor(cursor, *m_database, false);
  } else if (cursor) {
    // Nobody reads the answer: it is fetched once, as the statement's own
    // run may wait for its first row, and closed.
    EngineFetchNextRecord(cursor, 0, nullptr, nullptr);
    EngineCloseHandle(&cursor);
  }
  if (ProcedureMode()) {
    ReadOutputParameters();
    FreeStatement();
  } else if (m_parameterNames.empty()) {
    // A statement with parameters is kept, so that a requery binds and runs
    // it again without preparing; one without is not run again.
    FreeStatement();
  } else if (m_kind == QueryKind::kInternal) {
    FreeStatement();
  }
  return driver;
}

void CXenoQuery::SaveAnswer(const TableRequest &request, ENGHandle &cursor) {
  // Closed once a failure is raised: closing is an engine call, and a
  // successful one empties the failure's error stack.
  struct ClosedAfterwards {
    ENGHandle &cursor;
    ~ClosedAfterwards() {
      if (cursor) EngineCloseHandle(&cursor);
    }
  } closed{cursor};
  const char *driverType = TableTypeName(request.tableType);
  const SessionDatabase *database = request.database ? request.database : m_database.get();
  char table[kEngineNameLength] = {};
  request.tableName.copy(table, sizeof table - 1);
  uint16_t result = ConvertNameForDatabase(database->handle, table);
  if (result == 0) {
    const CSavingAnswerScope saving;
    result = EngineSaveStatementResult(m_statement, cursor, table, driverType ? driverType : "", 1, 0);
  }
  if (result) RaiseQueryError(result);
}

CMerlaDriver *CXenoQuery::HandAnswerToDriver(ENGHandle &cursor) {
  const uint16_t area = m_workArea < 0 ? kNoWorkArea : static_cast<uint16_t>(m_workArea);
  m_workArea = -1;
  auto driver = std::make_unique<CMerlaDriver>(area);
  // The driver holds the query while it holds the answer; a failed
  // take-over releases that reference and closes the cursor.
  AddRef();
  const uint16_t result = driver->AttachCursor(std::exchange(cursor, 0), m_database.get(), m_aliasNameId, this);
  if (result) {
    driver.reset();
    RaiseQueryError(result);
  }
  return driver.release();
}

// The table of a plain select. On a directory its type comes from the
// extension; a name without one is tried with the database's default type
// and then with the other. A table that cannot be written is opened
// read-only. A server names its tables without a type.
uint16_t CXenoQuery::OpenShortcutTable(ENGHandle &cursor) {
  const bool standard = m_database->standard;
  const int32_t type = TableTypeFromExtension(m_shortcutTable);
  int32_t tried = type == kUnknownTableType ? m_database->defaultTableType : type;
  if (tried == kUnknownTableType) tried = kKoralTableType;
  auto keys = std::make_unique<CMerlaDriver>(kNoWorkArea);
  keys->LendForCallbacks(m_shortcutTable);
  auto open = [&](uint16_t mode) {
    CXeno *engine = GetEngineObject();
    const CallbackDriverContext previous = engine ? engine->CallbackContext() : CallbackDriverContext{};
    if (engine) engine->SetCallbackDriver(keys.get(), 0);
    const uint16_t result = OpenTableCursorWithCharset(m_database->handle, m_shortcutTable.c_str(),
                                                       standard ? TableTypeName(tried) : "", 0, mode, 0,
                                                       standard ? 0 : 2, &cursor);
    if (engine) engine->CallbackContext() = previous;
    return result;
  };
  uint16_t result = open(m_requestLive ? 0 : 1);
  if (standard && type == kUnknownTableType && (result == kEngNotATableOfDriver || result == kEngFileNotFound)) {
    tried = tried == kKoralTableType ? kParadoxTableType : kKoralTableType;
    result = open(m_requestLive ? 0 : 1);
  }
  if (m_requestLive && (result == kEngCannotOpenForWriting || result == kEngMediumReadOnly)) result = open(1);
  if (result == 0) m_keyDrivers.push_back(std::move(keys));
  return result;
}

void CXenoQuery::Close() {
  m_procedureDescriptors.clear();
  if (CXenoRowSet *rowset = RowsetOf(m_rowset)) rowset->CloseRowset(false);
  m_keyDrivers.clear();
  FreeStatement();
}

// ---- Saved state ----
CQueryState::~CQueryState() = default;

std::unique_ptr<CQueryState> CXenoQuery::SaveState() {
  auto state = std::make_unique<CQueryState>();
  state->sql = m_sql;
  if (CXenoRowSet *rowset = RowsetOf(m_rowset)) state->rowset = rowset->SaveState();
  return state;
}

bool CXenoQuery::RestoreState(const CQueryState &state) {
  CXenoRowSet *rowset = RowsetOf(m_rowset);
  return rowset && state.rowset && state.sql == m_sql && rowset->RestoreState(*state.rowset);
}

// ---- Rewriting the SQL text ----
bool CXenoQuery::SetRewrittenSql(const std::string &text, bool restore, bool reopen) {
  const std::string old = m_sql;
  const bool wasActive = m_active;
  try {
    if (reopen) Active(0, 1);
    Sql(text.c_str(), 1);
    if (reopen) Active(1, 1);
    return true;
  } catch (...) {
    if (!restore) throw;
  }
  // The failure is not shown: the old text comes back, open as it was.
  Sql(old.c_str(), 1);
  if (reopen || wasActive) Active(1, 1);
  return false;
}

bool CXenoQuery::SetOrderFields(const std::vector<std::string> &fields, std::vector<std::string> &currentFields,
                                bool &changed) {
  changed = false;
  if (fields.empty() || m_sql.empty()) return false;
  OrderRewrite order = ::SetOrderFields(m_sql, fields, [this](const std::string &field, const std::string &) {
    return QuoteOrderField(field);
  });
  currentFields = order.currentFields;
  changed = order.changed;
  if (!changed) return true;
  std::string text = order.text;
  for (char &c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return SetRewrittenSql(text, true, true);
}

bool CXenoQuery::AddFilterCondition(const std::string &condition) {
  const std::optional<std::string> text = ::AddFilterCondition(m_sql, condition);
  return text && SetRewrittenSql(*text, true, false);
}

bool CXenoQuery::MakeDeleteStatement(const std::string &condition) {
  const std::optional<std::string> text = ::MakeDeleteStatement(m_sql, condition);
  return text && SetRewrittenSql(*text, false, false);
}

// A field of the order that is not a plain identifier, qualified by the
// table the statement takes it from ("table"."field"); unchanged when the
// engine names no table.
std::string CXenoQuery::QuoteOrderField(const std::string &field) {
  const bool hadStatement = m_statement != 0;
  if (!hadStatement) {
    try {
      Active(0, 1);
      QueryPrepare(0, -1);
    } catch (...) {
      return field;
    }
  }
  char buffer[293] = {};
  std::strncpy(buffer, field.c_str(), 31);
  uint16_t length = 0;
  const uint16_t result = m_statement ? EngineGetProperty(m_statement, kPropStatementFieldOrigin, buffer, sizeof buffer, &length) : 1;
  if (!hadStatement) Close();
  std::string table = result ? "" : std::string(buffer + 32, strnlen(buffer + 32, sizeof buffer - 32));
  if (table.empty()) return field;
  table = FileNamePart(table);
  if (table.find('.') != std::string::npos) table = "\"" + table + "\"";
  return table + ".\"" + field + "\"";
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
constexpr uint32_t kQueryObjectReadOnly = kPropReadOnly | kPropNeverStreamed;
PropertyDescriptor queryObjectHandleRow = QueryRow<&IQueryProps::Handle>(kPropIdQueryHandle, "handle", kPropTypeInteger, kQueryObjectReadOnly);
PropertyDescriptor queryObjectParentRow = QueryRow<&IQueryProps::Parent>(kPropIdQueryParent, "parent", kPropTypeObject, kQueryObjectReadOnly);
PropertyDescriptor queryObjectSessionRow = QueryRow<&IQueryProps::Session>(kPropIdQuerySession, "session", kPropTypeObject);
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
PropertyDescriptor queryObjectActiveRow = QueryRow<&IQueryProps::Active>(kPropIdQueryActive, "active", kPropTypeLogical);
PropertyDescriptor rowsetRow = QueryRow<&IQueryProps::Rowset>(kPropIdQueryRowset, "rowset", kPropTypeObject, kQueryObjectReadOnly);
PropertyDescriptor paramsRow = QueryRow<&IQueryProps::Params>(kPropIdQueryParams, "params", kPropTypeObject, kQueryObjectReadOnly);
PropertyDescriptor procedureNameRow =
    QueryRow<&IQueryProps::ProcedureName>(kPropIdQueryProcedureName, "procedureName", kPropTypeText);
PropertyDescriptor masterSourceRow =
    QueryRow<&IQueryProps::MasterSource>(kPropIdQueryMasterSource, "masterSource", kPropTypeObject, kPropNeverStreamed);
PropertyDescriptor autoRequeryRow =
    QueryRow<&IQueryProps::AutoRequery>(kPropIdQueryAutoRequery, "AutoRequery", kPropTypeInteger, kPropNeverStreamed);
PropertyDescriptor *const queryProperties[] = {
    &ClassNameRow,   &queryObjectHandleRow,         &queryObjectParentRow,      &queryObjectSessionRow, &databaseRow, &sqlRow,    &constrainedRow,
    &requestLiveRow, &unidirectionalRow, &updateWhereRow, &paramsRow,  &masterSourceRow, &autoRequeryRow, &queryObjectActiveRow,   &rowsetRow, &CompanionLeftRow,
    &CompanionTopRow, nullptr};
PropertyDescriptor *const storedProcProperties[] = {&ClassNameRow, &queryObjectHandleRow,  &queryObjectParentRow, &queryObjectSessionRow,
                                                    &databaseRow,  &procedureNameRow, &paramsRow, &queryObjectActiveRow,
                                                    &rowsetRow,    nullptr};

template <int32_t (IQueryProps::*Op)(const CMethodArguments &)>
int32_t Call(IQueryProps &query, const CMethodArguments &arguments) {
  return (query.*Op)(arguments);
}
constexpr int32_t queryObjectLogicalResult[] = {kTypeLogical};
constexpr NativeSignature queryObjectLogicalVarArgs = {1 | kSignatureVarArgs, queryObjectLogicalResult};
MethodDescriptor queryMethods[] = {
    {-1, "prepare", IID_IQueryProps, VarArgsMethod<IQueryProps, int32_t, Call<&IQueryProps::Prepare>>(),
     &queryObjectLogicalVarArgs},
    {-1, "requery", IID_IQueryProps, VarArgsMethod<IQueryProps, int32_t, Call<&IQueryProps::Requery>>(),
     &queryObjectLogicalVarArgs},
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int32_t queryEvents[] = {54, 55, 57, 56, kEndOfEvents};  // canOpen, canClose, onOpen, onClose
const ClassDescriptor queryClass = {"Query", queryProperties, queryMethods, queryEvents};
CDispatchMap *queryClassMap = nullptr;
const ClassDescriptor storedProcClass = {"StoredProc", storedProcProperties, queryMethods, queryEvents};
CDispatchMap *storedProcClassMap = nullptr;

// The object whose code runs, which a query made with its SQL text joins.
ISupports *QueryOwnerOfThis() {
  CVar *thisCell = NameVariable(ThisNameId());
  if (!thisCell || thisCell->tag != TAG_OBJECT || thisCell->w12.obj.member) return nullptr;
  return thisCell->w0.object;
}

// "Query::Query": no argument, an empty query; the SQL text opens the query
// at once, named in the object whose code makes it (a form shows it by its
// companion and holds it as its member).
ISupports *NewQuery(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  std::string text;
  if (!arguments.OptionalText(text)) return nullptr;
  if (!arguments.Has(0)) return NewQueryObject(text);
  constexpr int32_t kNamedAndOpened = 3;
  return CreateQueryObject(kNamedAndOpened, QueryOwnerOfThis(), nullptr, text.c_str(), false);
}

// "StoredProc::StoredProc": an empty stored procedure call.
ISupports *NewStoredProc(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  return arguments.CheckCount(0, 0) ? NewStoredProcObject() : nullptr;
}

constexpr int32_t queryObjectConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor queryObjectConstructorRecord = {"Query::Query", NativeEntryOf(&NewQuery), 1 | kBuiltinVarArgs,
                                             queryObjectConstructorTypes};
const BuiltinDescriptor storedProcConstructorRecord = {"StoredProc::StoredProc", NativeEntryOf(&NewStoredProc),
                                                       1 | kBuiltinVarArgs, queryObjectConstructorTypes};

}  // namespace

// Named by the layer's installation, so that programs keep this module.
extern const bool queryClassRegistered =
    RegisterBuiltinDescriptor(queryObjectConstructorRecord) && RegisterBuiltinDescriptor(storedProcConstructorRecord);

ISupports *CXenoQuery::ScriptObject() {
  return m_kind == QueryKind::kStoredProc ? WrapperOf(this, m_wrapper, storedProcClass, storedProcClassMap)
                                          : WrapperOf(this, m_wrapper, queryClass, queryClassMap);
}

CXenoQuery *QueryOf(ISupports *face) {
  return static_cast<CXenoQuery *>(GetInterfaceAs<IQueryProps>(face, IID_IQueryProps));
}

ISupports *NewStoredProcObject() {
  auto *query = new CXenoQuery(QueryKind::kStoredProc);
  ISupports *face = HandOverToFace(*query, query->ScriptObject());
  query->CreateRowset(face);
  return face;
}

CXenoQuery *CreateInternalQuery(std::shared_ptr<SessionDatabase> database) {
  auto *query = new CXenoQuery(QueryKind::kInternal);
  query->UseProcedureDatabase(std::move(database));
  return query;
}

CMerlaDriver *RunSqlStatement(const std::shared_ptr<SessionDatabase> &database, const std::string &text,
                              const TableRequest *answerRequest, int16_t aliasNameId, uint32_t flags) {
  CXenoQuery *query = CreateInternalQuery(database);
  // The query goes on every way out; a driver that took its answer holds a
  // reference of its own.
  struct Released {
    CXenoQuery *query;
    ~Released() { query->Release(); }
  } released{query};
  PendingRuntimeError() = PendingError{};
  try {
    query->Sql(text.c_str(), 1);
    query->QueryPrepare(flags, aliasNameId);
    query->BindParameters();
    return query->QueryExecute(answerRequest);
  } catch (const CEndIntExecException &end) {
    if (end.m_code != kEndExecutionErrorPending) throw;
    return nullptr;
  }
}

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
