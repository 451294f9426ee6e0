// The SQLite connection and prepared statements the SQL layer runs on, and
// the translation of SQLite's failures into the engine's result codes.
#include "platform/engine/src/sql/sql_connection.h"

#include <cctype>

#include "platform/win32/kernel/ansi_text.h"

// Wraps one SQLite connection and its prepared statements so that callers deal in code page text
// and EngineErrors instead of UTF-8 and result codes. A SqlQuery compiles its text on
// construction, is stepped until it returns false, and can be reset and bound again. Failures to
// prepare or step end in SqlConnection::Fail, which picks the engine's code. A failed open throws
// from the constructor itself, since there is no connection yet to ask.
SqlConnection::SqlConnection(const std::string &file, ENGHandle database_, bool local_, bool readOnly)
    : database(database_), local(local_) {
  int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
              (local ? SQLITE_OPEN_MEMORY | SQLITE_OPEN_CREATE : 0);
  int rc = sqlite::sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite can hand back a connection even when opening fails. Its message belongs to it, so the
    // text is copied before the close.
    std::string text = Utf8ToAnsi(db ? sqlite::sqlite3_errmsg(db) : sqlite::sqlite3_errstr(rc));
    sqlite::sqlite3_close(db);
    db = nullptr;
    throw EngineError{rc == SQLITE_CANTOPEN ? kEngFileNotFound : kEngSqlError,
                      {{kContextFile, file}, {kContextServerMessage, text}, {kContextNativeCode, std::to_string(rc)}},
                      {},
                      {{kEngSqlError, rc, text}}};
  }
  // Fail compares rc with the UNIQUE and PRIMARYKEY codes, which SQLite reports only with extended
  // codes on.
  sqlite::sqlite3_extended_result_codes(db, 1);
}

SqlConnection::~SqlConnection() { sqlite::sqlite3_close_v2(db); }

void SqlConnection::Run(const std::string &text) {
  SqlQuery q(*this, text);
  while (q.Step()) {
  }
}

void SqlConnection::Fail(int rc, const std::string &statement) {
  if (engineFailure) {
    EngineError e = std::move(*engineFailure);
    // Cleared before the throw, or the next unrelated failure would report this one again.
    engineFailure.reset();
    throw e;
  }
  std::string text = Utf8ToAnsi(sqlite::sqlite3_errmsg(db));
  ENGResult code = kEngSqlError;
  // The low byte is the primary code: 2067 (SQLITE_CONSTRAINT_UNIQUE) masks to 19,
  // SQLITE_CONSTRAINT. The full rc then separates key violations from other constraints.
  switch (rc & 0xFF) {
    case SQLITE_INTERRUPT: code = kEngStatementCancelled; break;
    case SQLITE_BUSY: case SQLITE_LOCKED: code = kEngRecordLocked; break;
    case SQLITE_CONSTRAINT:
      if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) code = kEngKeyViolation;
      break;
    case SQLITE_READONLY: code = kEngTableReadOnly; break;
  }
  throw EngineError{code,
                    {{kContextServerMessage, text}, {kContextNativeCode, std::to_string(rc)},
                     {kContextStatement, statement}},
                    {},
                    {{kEngSqlError, rc, text}}};
}

SqlQuery::SqlQuery(SqlConnection &connection, const std::string &text) : connection_(connection), text_(text) {
  std::string utf8 = AnsiToUtf8(text);
  int rc = sqlite::sqlite3_prepare_v2(connection.db, utf8.c_str(), int(utf8.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    sqlite::sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    connection.Fail(rc, text);
  }
  // Blanks, comments or ";" alone: SQLite prepares no statement at all.
  if (!stmt_)
    FailWith(kEngSqlError, kContextServerMessage, "The SQL text holds no statement.",
             "The SQL text holds no statement.");
}

SqlQuery::~SqlQuery() { sqlite::sqlite3_finalize(stmt_); }

bool SqlQuery::Step() {
  if (!stmt_) return false;  // an empty text prepares to nothing
  int rc = sqlite::sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite::sqlite3_reset(stmt_);
  connection_.Fail(rc, text_);
}

void SqlQuery::Reset() {
  sqlite::sqlite3_reset(stmt_);
  sqlite::sqlite3_clear_bindings(stmt_);
}

void SqlQuery::Bind(int i, const std::string &v) {
  std::string utf8 = AnsiToUtf8(v);
  // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is gone when this method returns.
  sqlite::sqlite3_bind_text(stmt_, i, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool SqlNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

std::string QuoteName(const std::string &name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}
