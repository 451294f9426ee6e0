// The entries of the SQL layer: opening aliases (standard directories and
// SQLite database files), statements, answers, transactions with savepoints
// and the table catalogue of SQL databases.
#include <cstring>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/sql/row_cursor.h"
#include "platform/engine/src/sql/save_answer.h"
#include "platform/engine/src/sql/statement.h"
#include "platform/engine/src/transactions/local_transaction.h"

namespace {

constexpr uint16_t kLanguageSql = 2;
constexpr uint16_t kCommit = 0, kRollback = 2;

Database &DatabaseOf(ENGHandle handle) {
  CurrentSession();
  return Engine().handles.As<Database>(handle);
}

Statement &StatementOf(ENGHandle handle) {
  CurrentSession();
  return Engine().handles.As<Statement>(handle);
}

std::shared_ptr<SqlConnection> ServerConnection(ENGHandle database) {
  Database &d = DatabaseOf(database);
  if (d.type == "STANDARD" || !d.sql)
    Fail(kEngNotApplicable, "Not possible on a standard database.");
  return d.sql;
}

ENGHandle NewStatement(ENGHandle database, uint16_t language) {
  if (language != kLanguageSql) Fail(kEngNotApplicable, "Only SQL statements are supported.");
  DatabaseOf(database);
  auto s = std::make_unique<Statement>();
  s->owner = Engine().currentSession;
  s->database = database;
  s->connection = ConnectionOf(database);
  return Engine().handles.Add(std::move(s));
}

// Closes the statements and cursors of a database, then the database.
void CloseDatabase(ENGHandle database) {
  EngineState &e = Engine();
  for (ENGHandle h : e.handles.OwnedBy(e.currentSession)) {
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

ENGINE_API ENGResult EngineOpenDatabase(const char *alias, const char *type, uint16_t mode, uint16_t, const char *,
                                        uint16_t, const EngineFieldDescriptor *, const char *, ENGHandle *database) {
  return Guarded([&] {
    Require(database);
    Session &session = CurrentSession();
    std::string name = TextArgument(alias);
    const Configuration &c = Engine().configuration;
    std::string info = "DATABASES\\" + UpperAscii(name) + "\\INFO";
    if (!c.Group(info)) FailWith(kEngUnknownAlias, kContextObject, name);
    std::string driver = UpperAscii(TextArgument(type));
    if (driver.empty()) driver = UpperAscii(c.Value(info, "TYPE"));
    std::string path = c.Value(info, "PATH");
    auto d = std::make_unique<Database>();
    d->owner = Engine().currentSession;
    d->type = driver;
    std::string standard = Engine().handles.As<Database>(session.standardDatabase).directory;
    if (driver == "STANDARD") {
      d->directory = WindowsDirectory(path);
      *database = Engine().handles.Add(std::move(d));
      return;
    }
    if (driver != "SQLITE")
      FailWith(kEngNotApplicable, kContextDriver, driver, "Databases of driver " + driver + ": not implemented yet.");
    std::string file = LinuxFilePath(path, standard, true);
    ENGHandle handle = Engine().handles.Add(std::move(d));
    try {
      // Mode 1 opens the file read-only: every write then fails with the server's text.
      Engine().handles.As<Database>(handle).sql = std::make_shared<SqlConnection>(file, handle, false, mode == 1);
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
    DatabaseOf(*database);
    if (*database == CurrentSession().standardDatabase) Fail(kEngNotApplicable, "The session's standard database stays open.");
    RollBackBeforeClose(*database);
    CloseDatabase(*database);
    *database = 0;
  });
}

void OpenServerTableList(ENGHandle database, uint16_t systemTables, const char *pattern, ENGHandle *list) {
  auto connection = ServerConnection(database);
  std::string like = TextArgument(pattern);
  for (char &ch : like) {
    if (ch == '*') ch = '%';
    if (ch == '?') ch = '_';
  }
  SqlQuery q(*connection,
             "SELECT name FROM main.sqlite_master WHERE type = 'table' AND (?1 = '' OR name LIKE ?1)"
             " AND (?2 <> 0 OR name NOT LIKE 'sqlite\\_%' ESCAPE '\\') ORDER BY name");
  q.Bind(1, like);
  q.Bind(2, int64_t(systemTables));
  auto l = std::make_unique<ListCursor>();
  l->owner = Engine().currentSession;
  l->recordSize = sizeof(EngineTableListRecord);
  while (q.Step()) {
    EngineTableListRecord r{};
    CopyText(r.name, reinterpret_cast<const char *>(sqlite3_column_text(q.get(), 0)), sizeof r.name);
    SqlQuery count(*connection, "SELECT count(*) FROM main." + QuoteName(r.name));
    count.Step();
    r.recordCount = int32_t(sqlite3_column_int64(count.get(), 0));
    l->Append(r);
  }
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
    if (cursor) *cursor = 0;
    ENGHandle answer = ExecuteStatement(StatementOf(statement));
    if (cursor) *cursor = answer;
    else if (answer) Engine().handles.Remove(answer);
  });
}

ENGINE_API ENGResult EngineFreeStatement(ENGHandle *statement) {
  return Guarded([&] {
    Require(statement);
    StatementOf(*statement);
    Engine().handles.Remove(*statement);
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
    ENGHandle target = DatabaseOf(s.database).type == "STANDARD" ? s.database : CurrentSession().standardDatabase;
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
    try {
      Statement &s = StatementOf(h);
      PrepareStatement(s, text);
      ENGHandle answer = ExecuteStatement(s);
      if (cursor) *cursor = answer;
      else if (answer) Engine().handles.Remove(answer);
    } catch (...) {
      Engine().handles.Remove(h);
      throw;
    }
    Engine().handles.Remove(h);
  });
}

ENGINE_API ENGResult EngineBeginTransaction(ENGHandle database, uint16_t isolation, ENGHandle *transaction) {
  return Guarded([&] {
    Require(transaction);
    if (DatabaseOf(database).type == "STANDARD") {
      *transaction = BeginLocalTransaction(database, isolation);
      return;
    }
    SqlConnection &c = *ServerConnection(database);
    // SQLite keeps every transaction serializable, the strictest of the levels asked for.
    c.Run(c.transactionDepth == 0 ? "BEGIN" : "SAVEPOINT level" + std::to_string(c.transactionDepth));
    *transaction = ENGHandle(++c.transactionDepth);
  });
}

ENGINE_API ENGResult EngineEndTransaction(ENGHandle database, ENGHandle transaction, uint16_t how) {
  return Guarded([&] {
    if (how != kCommit && how != kRollback) Fail(kEngNotApplicable);
    if (DatabaseOf(database).type == "STANDARD") return EndLocalTransaction(database, transaction, how == kCommit);
    SqlConnection &c = *ServerConnection(database);
    if (c.transactionDepth == 0 || transaction != ENGHandle(c.transactionDepth))
      Fail(kEngNotApplicable, "Only the innermost open transaction can end.");
    std::string savepoint = "level" + std::to_string(c.transactionDepth - 1);
    if (c.transactionDepth == 1) c.Run(how == kCommit ? "COMMIT" : "ROLLBACK");
    else if (how == kCommit) c.Run("RELEASE " + savepoint);
    else {
      c.Run("ROLLBACK TO " + savepoint);
      c.Run("RELEASE " + savepoint);
    }
    --c.transactionDepth;
  });
}
