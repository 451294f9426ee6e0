// What every server alias offers the engine: table cursors, the table
// catalogue, transactions with savepoints, statements, stored procedures,
// properties and the SQL trace. One implementation per kind of server
// (SQLite database files, PostgreSQL through libpq); the transaction levels
// and the trace are kept here for all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/handle_table.h"
#include "platform/engine/src/session.h"

class RowCursor;
struct SqlParameter;

// A prepared statement of a server.
class ServerStatement {
 public:
  virtual ~ServerStatement() = default;
  virtual void Bind(std::vector<SqlParameter> parameters) = 0;
  // Runs it; a query's answer as a row cursor, else null.
  virtual std::unique_ptr<RowCursor> Execute(uint32_t answerMode) = 0;
  // The table a column of the answer comes from; empty for an expression.
  virtual std::string Origin(const std::string &column) = 0;
};

// How EngineEndTransaction ends a transaction level.
constexpr uint16_t kCommit = 0, kRollback = 2;

class ServerDriver {
 public:
  virtual ~ServerDriver() = default;

  // The driver's name as property 0x40002 and the cursors report it.
  virtual std::string Name() const = 0;
  // A cursor over a table (found without regard to case; 0x2301 when missing).
  virtual std::unique_ptr<RowCursor> OpenTable(const std::string &name, bool readOnly) = 0;
  // The tables (pattern with * and ?) as EngineTableListRecords.
  virtual void ListTables(bool systemTables, const std::string &pattern, ListCursor &list) = 0;
  // A statement of the server's own dialect; null when statements run on
  // the database's SQL connection instead.
  virtual std::unique_ptr<ServerStatement> Prepare(const std::string &text) = 0;
  // Stored procedures (1120, 1121, 1122); a server without them lists none.
  virtual void ListProcedures(ListCursor &list);
  virtual void ListParameters(const std::string &procedure, ListCursor &list);
  virtual std::unique_ptr<ServerStatement> PrepareProcedure(const std::string &procedure, uint16_t count,
                                                            const EngineProcedureParameter *descriptors, uint8_t *values);
  // Forgets what is known of a table's columns and keys (after definitions).
  virtual void ForgetTable(const std::string &name) = 0;
  virtual uint16_t Version() = 0;
  // The schema the logged-on user's tables are made in.
  virtual std::string Schema() = 0;

  // Transactions: the first level is the server's own transaction, inner
  // levels savepoints; only the innermost level ends. The level is the
  // transaction's handle.
  ENGHandle Begin(uint16_t isolation);
  void End(ENGHandle level, uint16_t how);

  // Whole tables as the server's own statements (names quoted as given):
  // a copy of the structure and rows under a new name, a rename, a drop and
  // the removal of every row.
  void CopyTable(const std::string &from, const std::string &to);
  void RenameTable(const std::string &from, const std::string &to);
  void DropTable(const std::string &name, bool ifExists);
  void EmptyTable(const std::string &name);
  // An index of the cursor's table over its key fields, made by the server
  // and listed by the cursor; expressions, conditions and primary keys are
  // the table's own business on a server: not applicable.
  void CreateIndex(RowCursor &cursor, const EngineIndexDescription &description);

  // The token of the native connection (database property 0x4040003);
  // only ODBC connections have one.
  virtual uint32_t NativeHandle() { return 0; }

  // Sends a text to the session's SQL trace (callback 27) when it is
  // registered and the category is among the flags asked for.
  void Trace(uint32_t category, const std::string &text);
  uint16_t traceFlags = 0xFFFF;

  static constexpr uint32_t kTraceStatement = 1, kTraceTransaction = 2, kTraceConnection = 4,
                            kTraceServerMessage = 8;

 protected:
  // Runs a statement without rows or parameters.
  virtual void Run(const std::string &text) = 0;
  // Whether a table, index or other object of the database has the name,
  // for a server whose failure to make an object does not say that the
  // name is taken; the others answer false and their failure's code tells.
  virtual bool NameTaken(const std::string &) { return false; }
  // The table of a CREATE INDEX as the server's dialect names it.
  virtual std::string IndexedTable(const RowCursor &cursor);
  // The outermost transaction level: begun and ended by the server's own means.
  virtual void StartTransaction(uint16_t isolation) = 0;
  virtual void FinishTransaction(bool commit) = 0;
  // Traces and runs a text of a transaction.
  void RunTransactionText(const std::string &text);

  int depth_ = 0;
};

// Whether a database handle is a server alias (not a directory of tables).
bool IsServerDatabase(ENGHandle database);
// The server of a database handle; 0x2A04 for a standard database.
ServerDriver &ServerOf(ENGHandle database);
