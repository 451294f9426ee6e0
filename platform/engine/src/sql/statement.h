// SQL statements on a database: prepared text, bound parameters, the
// statement properties, and execution into answers. On a standard database
// the text is local SQL over our tables; on an SQLite alias it runs on the
// alias's file; a PostgreSQL server prepares and runs its own.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/handle_table.h"
#include "platform/engine/src/session.h"
#include "platform/engine/src/sql/server_driver.h"
#include "platform/engine/src/sql/sql_connection.h"

// A parameter value as bound.
struct SqlParameter {
  int kind = SQLITE_NULL;
  int64_t integer = 0;
  double real = 0;
  std::string text;
};

class Statement : public EngineObject {
 public:
  static constexpr HandleKind kKind = HandleKind::Statement;
  HandleKind Kind() const override { return kKind; }

  ENGHandle database = 0;
  std::shared_ptr<SqlConnection> connection;
  std::string text;  // as prepared (names resolved)
  std::unique_ptr<SqlQuery> query;  // null for a local definition
  std::unique_ptr<ServerStatement> server;  // a statement prepared by a server itself
  bool definition = false;
  std::vector<SqlParameter> parameters;
  uint32_t answerMode = 0;  // 1 live required, 2 snapshot, 0 either (a snapshot)
  bool constrained = false;  // a live answer's writes must keep its rows within the statement
  bool unidirectional = false;
};

// Reports progress to the session's progress callback (type 23) at most
// every 250 ms; the host's answer 2 stops the work with kEngCancelled.
class Progress {
 public:
  void Report(const std::string &message);
  // The count of finished work, sent however soon after the last report, so
  // that the host learns it even of a short piece of work; an answer to
  // stop has nothing left to stop.
  void Done(const std::string &message);

 private:
  // Sends the message; whether the host answered stop.
  bool Send(const std::string &message);
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

constexpr uint32_t kCallbackQueryCancel = 20;
// Calls the session's callback of a type (no record) while a statement
// runs; answers true when the host asks to stop.
bool HostStops(uint32_t type);
// Whether the session has a callback of that type to ask.
bool HostWatches(uint32_t type);

// The connection statements on the database run on (a standard database's
// is made with its first statement).
std::shared_ptr<SqlConnection> ConnectionOf(ENGHandle database);
// Removes a statement's or an answer's handle; on a standard database the
// tables it was the last to use are detached, their cursors closed.
void RemoveSqlHandle(ENGHandle handle);
// Prepares the text: local names are resolved and attached as tables first.
void PrepareStatement(Statement &s, const std::string &text);
// Binds "?" markers in order from 62-byte descriptors over a value record.
void BindParameters(Statement &s, uint16_t count, const EngineFieldDescriptor *descriptors, const uint8_t *values);
// The table a column of the statement's answer comes from (empty for an
// expression); 0x2734 when the answer has no such column.
std::string FieldOrigin(Statement &s, const std::string &column);
// Runs the statement; a query's answer becomes a row cursor (its handle),
// other statements give 0.
ENGHandle ExecuteStatement(Statement &s);
