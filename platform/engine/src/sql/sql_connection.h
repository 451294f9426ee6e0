// One SQLite connection as the engine uses it: a server alias's database
// file, or a standard database's in-memory connection that reaches our
// tables through virtual tables. Failures become EngineErrors carrying the
// SQL engine's own text (context 14), its code (context 13) and the
// statement (context 20). Statement texts and bound texts are given in the
// engine's code page 1252 and reach SQLite as its UTF-8; SQLite's messages
// come back in the code page.
#pragma once

#include "platform/engine/src/sql/sqlite_entries.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/handle_table.h"

struct SqlConnection {
  SqlConnection(const std::string &file, ENGHandle database, bool local, bool readOnly = false);
  ~SqlConnection();
  SqlConnection(const SqlConnection &) = delete;
  SqlConnection &operator=(const SqlConnection &) = delete;

  // Runs a statement without parameters or rows.
  void Run(const std::string &text);
  // Throws the failure of rc: an engine failure a virtual table met wins
  // over the SQL engine's report of it.
  [[noreturn]] void Fail(int rc, const std::string &statement);

  sqlite3 *db = nullptr;
  ENGHandle database = 0;
  bool local = false;        // a standard database's connection
  uint32_t answers = 0;      // answer tables made so far
  std::optional<EngineError> engineFailure;  // set by a virtual table's failing engine call
  std::map<std::string, ENGHandle> localCursors;  // our tables' cursors by upper-case SQL name
  // The index files SQL made on our tables, by the upper-case name of their
  // table as its cursor reports it: opened with the table at each attach.
  std::map<std::string, std::vector<std::string>> localIndexes;
};

// A prepared statement; finalized when it goes.
class SqlQuery {
 public:
  SqlQuery(SqlConnection &connection, const std::string &text);
  ~SqlQuery();
  SqlQuery(const SqlQuery &) = delete;
  SqlQuery &operator=(const SqlQuery &) = delete;

  // True while a row is available; throws on failure.
  bool Step();
  void Reset();
  sqlite3_stmt *get() const { return stmt_; }
  const std::string &text() const { return text_; }

  void BindNull(int i) { sqlite::sqlite3_bind_null(stmt_, i); }
  void Bind(int i, int64_t v) { sqlite::sqlite3_bind_int64(stmt_, i, v); }
  void Bind(int i, double v) { sqlite::sqlite3_bind_double(stmt_, i, v); }
  // A text in the engine's code page.
  void Bind(int i, const std::string &v);
  void Bind(int i, sqlite3_value *v) { sqlite::sqlite3_bind_value(stmt_, i, v); }

 private:
  SqlConnection &connection_;
  sqlite3_stmt *stmt_ = nullptr;
  std::string text_;
};

// Whether c may stand in an unquoted SQL name. SQLite's own rule: letters,
// digits, "_", "$" and every character beyond ASCII.
bool SqlNameCharacter(char c);

// A name as a quoted SQL identifier: in double quotes, with each double
// quote inside doubled, so that no name can change what a statement does.
std::string QuoteName(const std::string &name);

// The tables of a server alias's database file as a list cursor of
// EngineTableListRecord (systemTables: SQLite's own too).
void OpenServerTableList(ENGHandle database, uint16_t systemTables, const char *pattern, ENGHandle *list);
