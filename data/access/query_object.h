// The Query object (script class "Query"): an SQL text run on a database of
// a session, whose result rows its `rowset` holds. `new Query("select *
// from customer")` opens at once. A plain "SELECT * FROM <table>" opens the
// table itself; any other text is prepared and executed as an engine
// statement, its ":name" markers bound from `params`. The same object
// behind the class "StoredProc" calls a stored procedure of a server; an
// internal one, with no script class, runs a statement the system itself
// runs (RunSqlStatement), its answer saved into a table, handed to a work
// area or read once and closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"
#include "foundation/object_key.h"
#include "foundation/var.h"
#include "data/access/companion_position.h"
#include "data/access/rowset_notify.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"

class CAssociativeArray;
class CAutoDispatch;
class CMerlaDriver;
class CMethodArguments;
struct IDatabase;
struct SessionDatabase;
struct TableRequest;

// Interface 138: the script's properties and methods.
class IQueryProps {
 public:
  virtual int32_t Active(int32_t value, int set) = 0;
  virtual ISupports *Database(ISupports *database, int set) = 0;
  virtual int32_t Handle() = 0;
  virtual ISupports *Parent() = 0;
  virtual ISupports *Rowset() = 0;
  virtual ISupports *Session(ISupports *session, int set) = 0;
  virtual const char *Sql(const char *text, int set) = 0;
  virtual int32_t Unidirectional(int32_t value, int set) = 0;
  virtual int32_t Constrained(int32_t value, int set) = 0;
  virtual int32_t RequestLive(int32_t value, int set) = 0;
  virtual int32_t UpdateWhere(int32_t value, int set) = 0;
  virtual int32_t Prepare(const CMethodArguments &arguments) = 0;
  virtual int32_t Requery(const CMethodArguments &arguments) = 0;
  virtual ISupports *Params() = 0;
  virtual const char *ProcedureName(const char *text, int set) = 0;
  // The rowset (or the query standing for it) whose moves run this query
  // again, its fields giving the values of parameters of their names.
  virtual ISupports *MasterSource(ISupports *master, int set) = 0;
  // Kept for the designer; nothing acts on it.
  virtual int32_t AutoRequery(int32_t value, int set) = 0;

 protected:
  ~IQueryProps() = default;
};

enum class QueryKind { kQuery, kStoredProc, kInternal };

// Prepare flags: the answer goes to a work area, which the prepare reserves
// (kPrepareToWorkArea without kPrepareNoWorkArea); the rows of a stored
// procedure; an engine failure is left as the pending error and ends
// execution instead of being raised.
constexpr uint32_t kPrepareToWorkArea = 0x1;
constexpr uint32_t kPrepareNoWorkArea = 0x2;
constexpr uint32_t kPrepareProcedure = 0x8;
constexpr uint32_t kPrepareReportErrors = 0x20;

struct CRowSetState;
// A query's saved state: its SQL text and its rowset's state.
struct CQueryState {
  std::string sql;
  std::unique_ptr<CRowSetState> rowset;
  ~CQueryState();
};

class CXenoQuery : public CSupports, public IQueryProps, public IName, public IRowSetNotifiee, public CIntKey {
 public:
  // One after the object the query depends on: its session, else its
  // rowset's; -100 when it has neither.
  int32_t IntegerKey() override;
  explicit CXenoQuery(QueryKind kind = QueryKind::kQuery);
  ~CXenoQuery() override;
  void *GetInterface(int id) override;

  int32_t Active(int32_t value, int set) override;
  ISupports *Database(ISupports *database, int set) override;
  int32_t Handle() override { return static_cast<int32_t>(m_statement); }
  ISupports *Parent() override { return nullptr; }
  ISupports *Rowset() override { return m_rowset; }
  ISupports *Session(ISupports *session, int set) override;
  const char *Sql(const char *text, int set) override;
  int32_t Unidirectional(int32_t value, int set) override;
  int32_t Constrained(int32_t value, int set) override;
  int32_t RequestLive(int32_t value, int set) override;
  int32_t UpdateWhere(int32_t value, int set) override;
  int32_t Prepare(const CMethodArguments &arguments) override;
  int32_t Requery(const CMethodArguments &arguments) override;
  ISupports *Params() override { return m_params; }
  const char *ProcedureName(const char *text, int set) override;
  ISupports *MasterSource(ISupports *master, int set) override;
  int32_t AutoRequery(int32_t value, int set) override;
  // The master's notices: any after an operation but a close runs the query
  // again; the master's fields going makes the query forget it.
  int32_t Notify(int32_t code) override;
  // The master's field of the name, when it has one: its value, or the blank
  // of its type past the master's rows.
  bool MasterFieldValue(const std::string &name, CVar &cell);
  // Prepares the working SQL as an engine statement with the prepare flags
  // and the alias the work area of the answer takes (-1: its own name; a
  // name already bound to a work area is error 180). A plain "SELECT * FROM"
  // of a Query opens the table itself at execution instead.
  void QueryPrepare(uint32_t flags, int16_t aliasNameId);
  // Executes. With an answer request (a table name, its type and its
  // database) the answer is saved into that table, the request's type
  // giving the driver type and its database (else the query's) the
  // character set of the name; an internal query otherwise hands its
  // answer to a table driver in the reserved work area when the prepare
  // flags ask for one, or reads it once and closes it; a Query's rowset
  // takes it. Answers the table driver handed the answer (it holds a
  // reference to this query until it closes), else null.
  CMerlaDriver *QueryExecute(const TableRequest *answerRequest);

  // The stored procedures of a server database, sorted (read from the
  // engine once; a standard database has none): the choices of
  // `procedureName`.
  const std::vector<std::string> &ProcedureNames();

  // The rewrites of the SQL text (no script names: the designers' and
  // grids' operations). Each sets the new text as `sql`; the order and
  // filter rewrites put the old text back and answer false when the new one
  // fails to open.
  bool SetOrderFields(const std::vector<std::string> &fields, std::vector<std::string> &currentFields,
                      bool &changed);
  // The SQL text itself (`sql` reads a query file's name where one gave it).
  const std::string &SqlText() const { return m_sql; }
  bool AddFilterCondition(const std::string &condition);
  bool MakeDeleteStatement(const std::string &condition);

  // The state kept across a reopen: restored only while the SQL text is the
  // one saved.
  std::unique_ptr<CQueryState> SaveState();
  bool RestoreState(const CQueryState &state);

  const char *GetObjectName() override { return m_position.MemberName(); }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  ISupports *ScriptObject();
  void CreateRowset(ISupports *face);

  // A call of a stored procedure that a script declared as a function: the
  // parameters are the call's cells instead of `params`. Setting the name
  // reads the engine's parameter list, whose names and numbers the
  // arguments take in order; each cell is bound with its direction (0
  // input, 1 output, 2 input and output, 3 result); the outputs come back
  // into the cells.
  void UseProcedureDatabase(std::shared_ptr<SessionDatabase> database);
  void SetCallProcedureName(const std::string &name);
  void SetCallParameterCount(int32_t count);
  void BindCallParameter(int32_t index, int32_t direction, CVar *cell);
  void PrepareCall() { PrepareStoredProcedure(); }
  void ExecuteCall() { QueryExecute(nullptr); }
  void ReadCallOutputs() { ReadOutputParameters(); }
  // The procedure gave rows, which the query's rowset holds.
  bool HoldsRows();

 private:
  friend CMerlaDriver *RunSqlStatement(const std::shared_ptr<SessionDatabase> &database, const std::string &text,
                                       const TableRequest *answerRequest, int16_t aliasNameId, uint32_t flags);

  struct ParameterLayout;

  uint16_t OpenShortcutTable(ENGHandle &cursor);
  // The answer written into the request's table (the cursor closed after);
  // a failure raised as the query's error.
  void SaveAnswer(const TableRequest &request, ENGHandle &cursor);
  // The answer given to a new table driver in the reserved work area.
  CMerlaDriver *HandAnswerToDriver(ENGHandle &cursor);
  // Parameters (query_parameters.cpp): the markers of the working SQL as
  // names and `params` entries; the values bound to the statement (or laid
  // out for a procedure); a procedure's prepare and its output values.
  void ParseParameterMarkers();
  void BindParameters();
  void GatherParameterValues(bool procedure);
  void LayOutParameters(bool procedure, std::vector<ParameterLayout> &layout);
  void ListProcedureParameters();
  void PrepareStoredProcedure();
  void ReadOutputParameters();
  void ClearParameters();
  bool ProcedureMode() const { return m_kind == QueryKind::kStoredProc; }
  // The SQL text and its working form; markers are parsed when it is not
  // empty.
  void SetSqlText(const std::string &text);
  // Sets `sql` to a rewritten text; on failure, with `restore`, the old
  // text comes back and the answer is false.
  bool SetRewrittenSql(const std::string &text, bool restore, bool reopen);
  std::string QuoteOrderField(const std::string &field);
  void Close();
  void FreeStatement();
  // What requery does: the rowset closed (unless it refuses) and opened again.
  void RunAgain();
  // An engine failure as the run-time error the query reports for it (or,
  // with kPrepareReportErrors, leaves pending before ending execution).
  void RaiseQueryError(uint16_t result);
  // Ends execution with the pending error kept (kPrepareReportErrors).
  [[noreturn]] static void EndExecution();
  // The database the query runs on: a Database object's, or the session's
  // current one.
  void TakeSessionDatabase(int32_t session);
  // Takes the query out of its database's open queries.
  void LeaveOpenQueries();
  // Holds the Database object (or none) and is bound to it.
  void UseDatabaseObject(ISupports *database);

  QueryKind m_kind;
  CAutoDispatch *m_wrapper = nullptr;
  CCompanionPositionObject m_position;
  ISupports *m_rowset = nullptr;          // counted
  ISupports *m_masterSource = nullptr;    // not counted: its rowset tells when it goes
  int32_t m_autoRequery = 0;
  ISupports *m_databaseObject = nullptr;  // counted; null for a session's own database
  ISupports *m_sessionObject = nullptr;   // counted; null for the default session
  std::shared_ptr<SessionDatabase> m_database;
  ENGHandle m_statement = 0;
  std::string m_sql;
  std::string m_workingSql;     // what the engine prepares: markers made "?"
  std::string m_procedureName;
  std::string m_shortcutTable;  // the table a plain "SELECT * FROM" names
  // Lent to the engine for the keys of the shortcut table's expression tags:
  // the tags its open makes compute their keys through it for as long as
  // the cursor lives, so each stays until the query closes.
  std::vector<std::unique_ptr<CMerlaDriver>> m_keyDrivers;
  // One entry per parameter: its name, kind word (0 input, 1 input and
  // output, 2 output, 3 result), value and, for a procedure, the engine's
  // number of it.
  std::vector<std::string> m_parameterNames;
  std::vector<uint16_t> m_parameterKinds;
  std::vector<CVar> m_parameterValues;
  std::vector<uint16_t> m_procedureNumbers;
  // A call's cells, one per parameter (empty: the values are in `params`),
  // and the engine's arguments of the procedure (its result left out).
  std::vector<CVar *> m_callCells;
  std::vector<std::string> m_listedArgumentNames;
  std::vector<uint16_t> m_listedArgumentNumbers;
  std::vector<EngineProcedureParameter> m_procedureDescriptors;
  std::vector<std::string> m_procedureNames;
  bool m_procedureNamesRead = false;
  std::vector<uint8_t> m_valueRecord;  // values and null indicators; the engine reads a procedure's at each run
  CAssociativeArray *m_paramsArray = nullptr;  // held by m_params
  ISupports *m_params = nullptr;               // counted: the "params" object
  int32_t m_active = 0;
  int32_t m_unidirectional = 0;
  int32_t m_constrained = 0;
  int32_t m_requestLive = 1;
  uint32_t m_prepareFlags = 0;
  int16_t m_aliasNameId = -1;
  int16_t m_workArea = -1;  // reserved for the answer by the prepare
  int32_t m_updateWhere = 0;
  uint32_t m_updateMode = 0;
};

// `new Query()` and `new Query(sql)`, one reference for the caller.
ISupports *NewQueryObject(const std::string &sql);
// `new StoredProc()`, one reference for the caller.
ISupports *NewStoredProcObject();
// A query (or stored procedure) on the current database, one reference for
// the caller. With an owner and at least one argument it is named in the
// owner ("query1", "storedProc1" ... with one argument, else `name`),
// shown there by its companion icon and held as the owner's member; with
// more than two arguments it opens `sql` at once.
ISupports *CreateQueryObject(int32_t count, ISupports *owner, const char *name, const char *sql, bool storedProc);
// A query of the internal kind on the database, one reference for the caller.
CXenoQuery *CreateInternalQuery(std::shared_ptr<SessionDatabase> database);
// Runs one statement on the database through an internal query: prepared
// with the flags and alias, its parameter markers bound, executed with the
// answer request (null: none). Answers the table driver its answer went
// to, which holds the query from then on, else null (the query is gone).
// An error the flags ask to leave pending ends the run with null, the
// pending error telling it; every other error is raised.
CMerlaDriver *RunSqlStatement(const std::shared_ptr<SessionDatabase> &database, const std::string &text,
                              const TableRequest *answerRequest, int16_t aliasNameId, uint32_t flags);
// The query behind a script object, or null.
CXenoQuery *QueryOf(ISupports *face);

// The table a plain "SELECT * FROM <table>" names (quoted or not), or an
// empty text for any other statement.
std::string PlainTableOfSelect(const std::string &sql);
