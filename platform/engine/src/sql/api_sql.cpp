// The entries of the SQL layer: opening aliases (standard directories,
// SQLite database files, PostgreSQL servers, ODBC data sources),
// statements, answers, transactions with savepoints, stored procedures and
// the table catalogue of SQL databases.
#include <cstring>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/sql/odbc_server.h"
#include "platform/engine/src/sql/pg_server.h"
#include "platform/engine/src/sql/row_cursor.h"
#include "platform/engine/src/sql/save_answer.h"
#include "platform/engine/src/sql/server_driver.h"
#include "platform/engine/src/sql/sqlite_server.h"
#include "platform/engine/src/sql/statement.h"
#include "platform/engine/src/transactions/local_transaction.h"

namespace {

// The one language value NewStatement accepts. Any other is refused before the database handle is
// even looked up.
constexpr uint16_t kLanguageSql = 2;

// CurrentSession() is called first and its result dropped, so whatever it refuses is refused
// before the handle is looked up. The Engine().currentSession values that callers read afterwards
// rely on that order.
Database &ApiSqlDatabaseOf(ENGHandle handle) {
  CurrentSession();
  return Engine().handles.As<Database>(handle);
}

Statement &StatementOf(ENGHandle handle) {
  CurrentSession();
  return Engine().handles.As<Statement>(handle);
}

// Shared by EngineAllocateStatement and EngineExecuteSQLTextDirectly. The handle table owns the
// statement once it is added; until then the unique_ptr frees it if ConnectionOf throws.
ENGHandle NewStatement(ENGHandle database, uint16_t language) {
  if (language != kLanguageSql) Fail(kEngNotApplicable, "Only SQL statements are supported.");
  Database &d = ApiSqlDatabaseOf(database);
  auto s = std::make_unique<Statement>();
  // Both fields matter at close: CloseDatabase walks the handles owned by the session and picks
  // out the statements whose database field matches.
  s->owner = Engine().currentSession;
  s->database = database;
  // A server with statements of its own prepares them there; the others run on an SQL connection.
  if (!d.server || d.sql) s->connection = ConnectionOf(database);
  return Engine().handles.Add(std::move(s));
}

// Closes the statements and cursors of a database, then the database.
void CloseDatabase(ENGHandle database) {
  // Only handles of the current session are walked. The database itself goes last, so its
  // statements and cursors are removed while the handle they name is still registered. List
  // cursors carry no database and stay open.
  EngineState &e = Engine();
  for (ENGHandle h : e.handles.OwnedBy(e.currentSession)) {
    // Holds tests the kind before As casts, because the session's handles are of mixed kinds.
    // Table cursors go through CloseTableCursor instead of a plain Remove.
    if (e.handles.Holds(h, HandleKind::Statement) && e.handles.As<Statement>(h).database == database)
      e.handles.Remove(h);
    else if (e.handles.Holds(h, HandleKind::RowCursor) && e.handles.As<RowCursor>(h).database == database)
      e.handles.Remove(h);
    else if (e.handles.Holds(h, HandleKind::TableCursor) && e.handles.As<TableCursor>(h).database == database)
      CloseTableCursor(h);
  }
  e.handles.Remove(database);
}

}  // namespace

// The value of an open parameter ("USER NAME", "PASSWORD"), or empty.
std::string Parameter(const char *name, uint16_t count, const EngineFieldDescriptor *descriptors, const char *values) {
  // Empty stands for no descriptors, no match and an empty value alike, so callers can only treat
  // it as "not given" and fall back to another source.
  if (!descriptors || !values) return "";
  // The first descriptor whose name matches wins. The descriptor's name is upper-cased but the
  // name argument is not, so callers must pass it in capitals. The value starts at the
  // descriptor's offset and ends at a NUL or after length bytes: offset 32 and length 8 read at
  // most bytes 32 to 39.
  for (uint16_t i = 0; i < count; ++i)
    if (UpperAscii(TextArgument(descriptors[i].name)) == name)
      return std::string(values + descriptors[i].offset, strnlen(values + descriptors[i].offset, descriptors[i].length));
  return "";
}

// The alias's configuration group supplies the driver and its settings. A standard alias needs
// only a directory; the others get a driver object in Database::server, which later calls use to
// tell them apart.
ENGINE_API ENGResult EngineOpenDatabase(const char *alias, const char *type, uint16_t mode, uint16_t,
                                        const char *password, uint16_t count, const EngineFieldDescriptor *descriptors,
                                        const char *values, ENGHandle *database) {
  return Guarded([&] {
    Require(database);
    Session &session = CurrentSession();
    std::string name = TextArgument(alias);
    const Configuration &c = Engine().configuration;
    // Alias "sales" gives the group DATABASES\SALES\INFO. A missing group means the alias is
    // unknown, whatever type the caller passed.
    std::string info = "DATABASES\\" + UpperAscii(name) + "\\INFO";
    if (!c.Group(info)) FailWith(kEngUnknownAlias, kContextObject, name);
    std::string driver = UpperAscii(TextArgument(type));
    // A type given by the caller overrides the one configured for the alias.
    if (driver.empty()) driver = UpperAscii(c.Value(info, "TYPE"));
    std::string path = c.Value(info, "PATH");
    auto d = std::make_unique<Database>();
    d->owner = Engine().currentSession;
    d->type = driver;
    // The directory of the session's standard database, against which a SQLite file's PATH is
    // resolved below.
    std::string standard = Engine().handles.As<Database>(session.standardDatabase).directory;
    if (driver == "STANDARD") {
      d->directory = WindowsDirectory(path);
      *database = Engine().handles.Add(std::move(d));
      return;
    }
    if (driver != "SQLITE" && driver != "PGSQL" && driver != "ODBC")
      FailWith(kEngNotApplicable, kContextDriver, driver, "Databases of driver " + driver + ": not implemented yet.");
    // Registered before connecting, because each connection object takes the database's handle.
    // The catch below must therefore remove the handle again, and the caller's variable is written
    // only once the connection stands.
    ENGHandle handle = Engine().handles.Add(std::move(d));
    try {
      Database &opened = Engine().handles.As<Database>(handle);
      if (driver == "SQLITE") {
        // Mode 1 opens the file read-only: every write then fails with the server's text.
        opened.sql = std::make_shared<SqlConnection>(LinuxFilePath(path, standard, true), handle, false, mode == 1);
        opened.server = NewSqliteServer(opened.sql);
      } else {
        // User name: the open parameter first, then the alias's DB OPEN group. Password: the open
        // parameter first, then the password argument; it is not looked up in the configuration.
        std::string user = Parameter("USER NAME", count, descriptors, values);
        if (user.empty()) user = c.Value("DATABASES\\" + UpperAscii(name) + "\\DB OPEN", "USER NAME");
        std::string secret = Parameter("PASSWORD", count, descriptors, values);
        if (secret.empty()) secret = TextArgument(password);
        if (driver == "PGSQL") opened.server = ConnectPg(handle, c.Value(info, "CONNINFO"), user, secret);
        else opened.server = std::make_shared<OdbcServer>(handle, c.Value(info, "DSN"), user, secret);
      }
    } catch (...) {
      Engine().handles.Remove(handle);
      throw;
    }
    *database = handle;
  });
}

ENGINE_API ENGResult EngineCloseDatabase(ENGHandle *database) {
  return Guarded([&] {
    Require(database);
    // Called for its check alone: the handle must be a database before it is compared, rolled back
    // or closed.
    ApiSqlDatabaseOf(*database);
    if (*database == CurrentSession().standardDatabase) Fail(kEngNotApplicable, "The session's standard database stays open.");
    // The rollback comes while the database and its statements still exist. If it throws,
    // CloseDatabase is not reached and the caller's handle keeps its value.
    RollBackBeforeClose(*database);
    CloseDatabase(*database);
    *database = 0;
  });
}

// Has no Guarded or Require of its own: failures leave as exceptions and list is written
// unchecked, so the caller must provide both.
void OpenServerTableList(ENGHandle database, uint16_t systemTables, const char *pattern, ENGHandle *list) {
  ServerDriver &server = ServerOf(database);
  auto l = std::make_unique<ListCursor>();
  l->owner = Engine().currentSession;
  server.ListTables(systemTables != 0, TextArgument(pattern), *l);
  *list = Engine().handles.Add(std::move(l));
}

ENGINE_API ENGResult EngineAllocateStatement(ENGHandle database, uint16_t language, ENGHandle *statement) {
  return Guarded([&] {
    Require(statement);
    *statement = NewStatement(database, language);
  });
}

ENGINE_API ENGResult EnginePrepareStatementText(ENGHandle statement, const char *text) {
  return Guarded([&] {
    Require(text);
    PrepareStatement(StatementOf(statement), text);
  });
}

ENGINE_API ENGResult EngineBindStatementParameters(ENGHandle statement, uint16_t count,
                                                   const EngineFieldDescriptor *descriptors, const void *values) {
  return Guarded([&] {
    BindParameters(StatementOf(statement), count, descriptors, static_cast<const uint8_t *>(values));
  });
}

ENGINE_API ENGResult EngineExecuteStatement(ENGHandle statement, ENGHandle *cursor) {
  return Guarded([&] {
    // Cleared before anything can fail, so a failed call, or a statement without an answer, leaves
    // 0. A caller that passes no cursor has any answer removed at once.
    if (cursor) *cursor = 0;
    ENGHandle answer = ExecuteStatement(StatementOf(statement));
    if (cursor) *cursor = answer;
    else if (answer) RemoveSqlHandle(answer);
  });
}

ENGINE_API ENGResult EngineFreeStatement(ENGHandle *statement) {
  return Guarded([&] {
    Require(statement);
    // RemoveSqlHandle also takes answer cursors, so this lookup is what restricts the call to
    // statements.
    StatementOf(*statement);
    RemoveSqlHandle(*statement);
    *statement = 0;
  });
}

ENGINE_API ENGResult EngineSaveStatementResult(ENGHandle statement, ENGHandle cursor, const char *table,
                                               const char *driverType, uint16_t, uint16_t) {
  return Guarded([&] {
    Statement &s = StatementOf(statement);
    RowCursor &c = RowCursorOf(cursor);
    std::string name = TextArgument(table);
    if (name.empty()) FailWith(kEngInvalidName, kContextTable, name, "A table name is required.");
    // Answers of server databases are saved beside the session's other local tables.
    ENGHandle target = ApiSqlDatabaseOf(s.database).type == "STANDARD" ? s.database : CurrentSession().standardDatabase;
    // SaveRows works on the caller's own cursor, so all three parts of its place are noted here
    // and put back after the save: position alone does not tell whether the cursor is on a row or
    // between two.
    long position = c.position;
    bool between = c.between, onRow = c.onRow;
    SaveRows(c, target, name, TextArgument(driverType));
    c.position = position, c.between = between, c.onRow = onRow;
  });
}

ENGINE_API ENGResult EngineExecuteSQLTextDirectly(ENGHandle database, uint16_t language, const char *text,
                                                  ENGHandle *cursor) {
  return Guarded([&] {
    Require(text);
    if (cursor) *cursor = 0;
    ENGHandle h = NewStatement(database, language);
    // The statement is temporary and is removed on success and on failure. An answer passed to the
    // caller has a handle of its own and must outlive it.
    try {
      Statement &s = StatementOf(h);
      PrepareStatement(s, text);
      ENGHandle answer = ExecuteStatement(s);
      if (cursor) *cursor = answer;
      else if (answer) RemoveSqlHandle(answer);
    } catch (...) {
      RemoveSqlHandle(h);
      throw;
    }
    RemoveSqlHandle(h);
  });
}

ENGINE_API ENGResult EngineBeginTransaction(ENGHandle database, uint16_t isolation, ENGHandle *transaction) {
  return Guarded([&] {
    Require(transaction);
    if (ApiSqlDatabaseOf(database).type == "STANDARD") {
      *transaction = BeginLocalTransaction(database, isolation);
      return;
    }
    *transaction = ServerOf(database).Begin(isolation);
  });
}

ENGINE_API ENGResult EngineEndTransaction(ENGHandle database, ENGHandle transaction, uint16_t how) {
  // Stays true unless EndLocalTransaction returns false, so server databases and thrown errors
  // return Guarded's own result.
  bool ended = true;
  const ENGResult result = Guarded([&] {
    if (ApiSqlDatabaseOf(database).type == "STANDARD") {
      // Checked for local transactions only; a server driver receives the value of how unchanged
      // and judges it itself.
      if (how != kCommit && how != kRollback) Fail(kEngNotApplicable);
      ended = EndLocalTransaction(database, transaction, how == kCommit);
      return;
    }
    ServerOf(database).End(transaction, how);
  });
  if (ended) return result;
  // The application's close asks every level that may be open, so the
  // refusal is the common answer.
  return RecordRefusal(kEngNotApplicable, kOnlyInnermostTransactionEnds);
}

ENGINE_API ENGResult EngineOpenStoredProcedureListCursor(ENGHandle database, const char *, uint16_t, uint16_t,
                                                         ENGHandle *list) {
  return Guarded([&] {
    Require(list);
    Database &d = ApiSqlDatabaseOf(database);
    auto l = std::make_unique<ListCursor>();
    l->owner = Engine().currentSession;
    // A standard database has no procedures: its list is empty.
    l->recordSize = sizeof(EngineProcedureListRecord);
    // Append sets recordSize from the record it is given, so the size assigned above is what
    // counts when nothing is appended.
    if (d.server) d.server->ListProcedures(*l);
    *list = Engine().handles.Add(std::move(l));
  });
}

ENGINE_API ENGResult EngineOpenStoredProcedureParameterListCursor(ENGHandle database, const char *procedure, uint16_t,
                                                                  uint16_t, ENGHandle *list) {
  return Guarded([&] {
    Require(list);
    std::string name = TextArgument(procedure);
    // The test is for a driver object, not for the type name. The raw pointer is borrowed; the
    // database keeps ownership.
    ServerDriver *server = ApiSqlDatabaseOf(database).server.get();
    if (!server) FailWith(kEngFileNotFound, kContextObject, name, "A standard database has no stored procedures.");
    auto l = std::make_unique<ListCursor>();
    l->owner = Engine().currentSession;
    server->ListParameters(name, *l);
    *list = Engine().handles.Add(std::move(l));
  });
}

ENGINE_API ENGResult EnginePrepareStoredProcedure(ENGHandle database, const char *procedure, uint16_t count,
                                                  const EngineProcedureParameter *descriptors, void *values,
                                                  ENGHandle *statement) {
  return Guarded([&] {
    Require(statement);
    std::string name = TextArgument(procedure);
    ServerDriver *server = ApiSqlDatabaseOf(database).server.get();
    if (!server) FailWith(kEngFileNotFound, kContextObject, name, "A standard database has no stored procedures.");
    auto s = std::make_unique<Statement>();
    s->owner = Engine().currentSession;
    s->database = database;
    // The driver's prepared procedure takes the place of an SQL connection here, so NewStatement
    // is not used. The values buffer is passed on writable, unlike the one for bound parameters.
    s->server = server->PrepareProcedure(name, count, descriptors, static_cast<uint8_t *>(values));
    *statement = Engine().handles.Add(std::move(s));
  });
}

ENGINE_API ENGResult EngineOrdinal1229(ENGHandle database, const char *table) {
  return Guarded([&] {
    // Local tables are read afresh at each open: nothing is kept to forget.
    if (ApiSqlDatabaseOf(database).server) ServerOf(database).ForgetTable(TextArgument(table));
  });
}
