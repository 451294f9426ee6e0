// Preparing and running statements. Local names: the text is scanned for
// file names with extensions (cust.dbf) and ":alias:table" references,
// which become quoted names; each name SQLite then reports missing is
// resolved like a table open and attached as a virtual table, and the
// statement prepared again. Answers are copied into temporary tables that
// row cursors read; a live answer keeps the rowids of the table's own rows.
#include "platform/engine/src/sql/statement.h"

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/dates.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/sql/local_ddl.h"
#include "platform/engine/src/sql/local_tables.h"
#include "platform/engine/src/sql/row_cursor.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

// Takes a Statement through three calls in order: PrepareStatement, BindParameters and
// ExecuteStatement. Preparing picks one of three paths, and the Statement remembers which: a
// server's own statement, a definition kept as text, or a compiled SQLite query. Binding turns the
// host's field values into SqlParameters, which stay with the statement for repeated runs.
// Executing returns 0 or the handle of a cursor over the answer, live or snapshot. Host callbacks
// of the current session are asked during long work and can cancel it.
constexpr int kMaxAttachments = 64;
constexpr uint32_t kCallbackProgress = 23;
// Two bytes for the percentage and 128 for the message text, the layout Progress::Send writes.
constexpr uint16_t kProgressRecordSize = 130;
constexpr uint32_t kCancel = 2;
constexpr auto kStatementCallbackPeriod = std::chrono::milliseconds(250);

// The text with local file names and alias references quoted. Literals and
// quoted names are copied as they stand.
std::string PreScan(const std::string &text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      char close = c == '[' ? ']' : c;
      size_t end = i + 1;
      // A doubled quote is stepped over as a pair, so 'it''s' ends at its last quote; brackets
      // have no such doubling. An unclosed literal runs to the end of the text, where append
      // copies only what is there.
      while (end < text.size() && !(text[end] == close && (end + 1 >= text.size() || text[end + 1] != close || close == ']')))
        end += text[end] == close ? 2 : 1;
      out.append(text, i, end + 1 - i);
      i = end + 1;
      continue;
    }
    // ":alias:table"
    if (c == ':' && i + 1 < text.size() && SqlNameCharacter(text[i + 1])) {
      size_t second = text.find(':', i + 1);
      if (second != std::string::npos && second + 1 < text.size() && SqlNameCharacter(text[second + 1])) {
        // Only name characters may stand between the colons. In ":a, :b" the comma and blank rule
        // it out, so two parameter markers are left alone, while ":work:cust.dbf" becomes one
        // quoted name with both colons kept for ResolveAliasReference.
        bool plain = true;
        for (size_t k = i + 1; k < second; ++k) plain = plain && SqlNameCharacter(text[k]);
        if (plain) {
          size_t end = second + 1;
          while (end < text.size() && (SqlNameCharacter(text[end]) || text[end] == '.')) ++end;
          out += QuoteName(text.substr(i, end - i));
          i = end;
          continue;
        }
      }
    }
    if (SqlNameCharacter(c) && (i == 0 || !SqlNameCharacter(text[i - 1]))) {
      size_t end = i;
      while (end < text.size() && SqlNameCharacter(text[end])) ++end;
      size_t dot = end;
      if (dot < text.size() && text[dot] == '.') {
        size_t extEnd = dot + 1;
        while (extEnd < text.size() && SqlNameCharacter(text[extEnd])) ++extEnd;
        std::string extension = UpperAscii(text.substr(dot + 1, extEnd - dot - 1));
        // Only these two extensions make a file name: cust.dbf becomes "cust.dbf" in quotes. In
        // main.cust the word main is copied alone, and the point and cust follow in later rounds.
        if (extension == "DBF" || extension == "DB") {
          out += QuoteName(text.substr(i, extEnd - i));
          i = extEnd;
          continue;
        }
      }
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// The table name an SQLite "no such table" message reports, or empty.
std::string MissingTable(sqlite3 *db) {
  static const std::string kPrefix = "no such table: ";
  // The message is that of the connection's latest failure, so this must run before another SQLite
  // call on the connection replaces it.
  std::string message = Utf8ToAnsi(sqlite::sqlite3_errmsg(db));
  if (message.compare(0, kPrefix.size(), kPrefix) != 0) return "";
  // From "no such table: temp.cust" this leaves "temp.cust", and the loop below cuts the schema to
  // give "cust".
  std::string name = message.substr(kPrefix.size());
  for (const char *schema : {"main.", "temp."})
    if (name.compare(0, std::strlen(schema), schema) == 0) name = name.substr(std::strlen(schema));
  return name;
}

// A name of the ":alias:table" form as the table's full Windows name.
std::string ResolveAliasReference(const std::string &name) {
  // A name without the leading colon goes back unchanged, so callers can pass whatever name SQLite
  // reported missing.
  if (name.size() < 2 || name[0] != ':') return name;
  size_t second = name.find(':', 1);
  std::string alias = name.substr(1, second - 1);
  const Configuration &c = Engine().configuration;
  std::string info = "DATABASES\\" + UpperAscii(alias) + "\\INFO";
  if (!c.Group(info)) FailWith(kEngUnknownAlias, kContextObject, alias);
  if (UpperAscii(c.Value(info, "TYPE")) != "STANDARD")
    FailWith(kEngNotApplicable, kContextObject, alias, "Only tables of standard databases join local SQL.");
  std::string directory = c.Value(info, "PATH");
  // A backslash is added only where the path lacks one: with the path C:\DATA, ":work:cust.dbf"
  // gives C:\DATA\cust.dbf. An empty path gives the bare table name.
  return directory + (directory.empty() || directory.back() == '\\' ? "" : "\\") + name.substr(second + 1);
}

}  // namespace

// A registration whose function is null counts as none, which lets HostStops call the function
// without a further check.
bool HostWatches(uint32_t type) {
  Session &s = CurrentSession();
  auto found = s.callbacks.find({0, type});
  return found != s.callbacks.end() && found->second.function;
}

// Any answer other than kCancel lets the work go on, and so does having no callback. The host's
// record is passed as it stands; nothing is written to it here.
bool HostStops(uint32_t type) {
  if (!HostWatches(type)) return false;
  const auto &callback = CurrentSession().callbacks.find({0, type})->second;
  return callback.function(type, callback.clientData, callback.record) == kCancel;
}

namespace {

// Calls the query-cancel callback at most every 250 ms while SQLite works.
struct CancelWatch {
  // SQLite calls Tick about every 1000 steps of its virtual machine and keeps the pointer to this
  // object. The watch must therefore stay in place while the statement runs.
  explicit CancelWatch(SqlConnection &c) : connection(c) {
    sqlite::sqlite3_progress_handler(c.db, 1000, &CancelWatch::Tick, this);
  }
  // Also runs when a step throws, so the connection is not left with a pointer to a dead watch.
  ~CancelWatch() { sqlite::sqlite3_progress_handler(connection.db, 0, nullptr, nullptr); }
  static int Tick(void *self) {
    auto *w = static_cast<CancelWatch *>(self);
    auto now = std::chrono::steady_clock::now();
    if (now - w->last < kStatementCallbackPeriod) return 0;
    w->last = now;
    // A nonzero answer makes SQLite stop with SQLITE_INTERRUPT, which SqlConnection::Fail turns
    // into kEngStatementCancelled. Since last starts at construction, a statement that finishes
    // within 250 ms does not ask the host at all.
    return HostStops(kCallbackQueryCancel) ? 1 : 0;
  }
  SqlConnection &connection;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

}  // namespace

// Messages that come within 250 ms of the last one sent are dropped, so callers may report after
// each row. A cancel by the host is thrown from here, and callers must release what they hold.
void Progress::Report(const std::string &message) {
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < kStatementCallbackPeriod) return;
  last_ = now;
  if (Send(message)) Fail(kEngCancelled);
}

// Sent without regard to the waiting period, and the host's answer is ignored.
void Progress::Done(const std::string &message) { Send(message); }

bool Progress::Send(const std::string &message) {
  Session &session = CurrentSession();
  auto found = session.callbacks.find({0, kCallbackProgress});
  if (found == session.callbacks.end() || !found->second.function || !found->second.record ||
      found->second.recordSize < kProgressRecordSize)
    return false;
  auto *record = static_cast<uint8_t *>(found->second.record);
  int16_t percent = -1;  // a message without a percentage
  std::memcpy(record, &percent, 2);
  CopyText(reinterpret_cast<char *>(record + 2), message, kProgressRecordSize - 2);
  return found->second.function(kCallbackProgress, found->second.clientData, record) == kCancel;
}

namespace {

// Binds the parameters to q's markers from the first one given on.
void Apply(const std::vector<SqlParameter> &parameters, SqlQuery &q, int first = 1) {
  for (size_t i = 0; i < parameters.size(); ++i) {
    const SqlParameter &p = parameters[i];
    // SQLite numbers markers from 1. RequireWithinStatement passes a higher first number because
    // its own markers stand before those of the statement.
    int n = first + int(i);
    switch (p.kind) {
      case SQLITE_INTEGER: q.Bind(n, p.integer); break;
      case SQLITE_FLOAT: q.Bind(n, p.real); break;
      case SQLITE_TEXT: q.Bind(n, p.text); break;
      default: q.BindNull(n);
    }
  }
}

// Expects text already in upper case. GROUP is found in "GROUP BY" but not in "AGE_GROUP", because
// the underscore before it is a name character.
bool ContainsWord(const std::string &upper, const char *word) {
  size_t n = std::strlen(word);
  for (size_t at = upper.find(word); at != std::string::npos; at = upper.find(word, at + 1)) {
    bool before = at == 0 || !SqlNameCharacter(upper[at - 1]);
    bool after = at + n >= upper.size() || !SqlNameCharacter(upper[at + n]);
    if (before && after) return true;
  }
  return false;
}

// The one table a statement reads its rows from when its answer can be
// live, else empty: one of our tables or a table of the SQLite alias's
// file, every column a column of it, no grouping, aggregates, DISTINCT or
// set operations.
struct LiveShape {
  std::string schema;  // temp for our tables, main for an SQLite alias's own
  std::string table;
  std::vector<std::string> columns;
};

// An authorizer that only watches: it answers SQLITE_OK to each request and notes the tables read.
// An aggregate adds a made-up table name, so SUM(qty) over cust gives two entries and fails the
// single-table test in LiveShapeOf.
int CollectTables(void *out, int action, const char *a, const char *b, const char *, const char *) {
  auto *tables = static_cast<std::set<std::string> *>(out);
  if (action == SQLITE_READ && a) tables->insert(a);
  if (action == SQLITE_FUNCTION && b) {
    std::string f = UpperAscii(b);
    if (f == "COUNT" || f == "SUM" || f == "AVG" || f == "MIN" || f == "MAX" || f == "TOTAL" || f == "GROUP_CONCAT")
      tables->insert("*aggregate*");
  }
  return SQLITE_OK;
}

// Returns an empty shape when a live answer is impossible, which ExecuteStatement sees by the
// empty table name. Expects s.query to be prepared, since the columns' origins are read from it.
LiveShape LiveShapeOf(Statement &s) {
  LiveShape shape;
  std::string upper = UpperAscii(s.text);
  for (const char *word : {"DISTINCT", "GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT", "WITH", "LIMIT"})
    if (ContainsWord(upper, word)) return {};
  std::set<std::string> tables;
  // SQLite consults the authorizer while it compiles, so the text is prepared once more just to
  // collect the tables. The authorizer is removed straight after, as it points to a local set.
  sqlite::sqlite3_set_authorizer(s.connection->db, &CollectTables, &tables);
  sqlite3_stmt *probe = nullptr;
  sqlite::sqlite3_prepare_v2(s.connection->db, AnsiToUtf8(s.text).c_str(), -1, &probe, nullptr);
  sqlite::sqlite3_set_authorizer(s.connection->db, nullptr, nullptr);
  sqlite3_stmt *q = s.query->get();
  int n = sqlite::sqlite3_column_count(q);
  if (!probe || tables.size() != 1 || n == 0) {
    sqlite::sqlite3_finalize(probe);
    return {};
  }
  sqlite::sqlite3_finalize(probe);
  const std::string &read = *tables.begin();  // as SQLite spells it (UTF-8)
  for (int i = 0; i < n; ++i) {
    const char *origin = sqlite::sqlite3_column_table_name(q, i);
    const char *column = sqlite::sqlite3_column_origin_name(q, i);
    // An expression has no origin column, so one computed column is enough to refuse the live
    // answer.
    if (!origin || !column || read != origin) return {};
    shape.columns.push_back(SourceAnsi(column, Utf8ToAnsi(column)));
  }
  std::string table = SourceAnsi(read, Utf8ToAnsi(read));
  if (s.connection->local) {
    if (!IsLocalTable(*s.connection, table)) return {};
    shape.schema = "temp";
  } else {
    // Only real tables listed in the file's catalogue qualify; a view is refused here.
    SqlQuery own(*s.connection, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?");
    own.Bind(1, table);
    if (!own.Step()) return {};
    shape.schema = "main";
  }
  shape.table = table;
  return shape;
}

// Refuses, before anything is written, a row a constrained live answer
// would lose: the statement runs once more with its table's name standing
// for that one row (a common table expression of the same name), so the
// statement's own condition decides, parameters and all.
void RequireWithinStatement(SqlConnection &connection, const std::string &statement,
                            const std::vector<SqlParameter> &parameters, const LiveShape &shape, RowCursor &c,
                            const int64_t *key, const void *record, const std::vector<size_t> &changed) {
  std::string columns;
  std::vector<const RowField *> bound;
  for (const RowField &column : TableFields(connection, shape.schema, shape.table)) {
    // A changed field takes its value from the record through a marker. The other columns come
    // from the stored row when there is a key, and are NULL for a new row.
    const RowField *given = nullptr;
    for (size_t i : changed)
      if (strcasecmp(c.fields[i].name.c_str(), column.name.c_str()) == 0) given = &c.fields[i];
    // A new row leaves the fields the answer does not show blank.
    std::string value = given ? "?" : key ? QuoteName(column.name) : "NULL";
    columns += (columns.empty() ? "" : ", ") + value + " AS " + QuoteName(column.name);
    if (given) bound.push_back(given);
  }
  // For a change of qty this gives WITH "cust" AS (SELECT ? AS "qty", ... FROM main."cust" WHERE
  // rowid = ?) SELECT count(*) FROM (the statement). The schema before the inner name is
  // essential: without it, the name would refer to the common table expression itself.
  std::string text = "WITH " + QuoteName(shape.table) + " AS (SELECT " + columns +
                     (key ? " FROM " + shape.schema + "." + QuoteName(shape.table) + " WHERE rowid = ?" : "") +
                     ") SELECT count(*) FROM (" +
                     statement + ")";
  SqlQuery q(connection, text);
  // The binding order follows the markers in the text: changed fields, then the rowid, then the
  // statement's own parameters.
  int n = 1;
  for (const RowField *f : bound) BindField(q, n++, *f, record);
  if (key) q.Bind(n++, *key);
  Apply(parameters, q, n);
  q.Step();
  if (sqlite::sqlite3_column_int64(q.get(), 0) == 0)
    Fail(kEngNotAllowedOnObject, "The row would no longer satisfy the condition of the constrained answer.");
}

std::unique_ptr<RowCursor> NewCursor(Statement &s) {
  auto c = std::make_unique<RowCursor>();
  c->owner = Engine().currentSession;
  c->connection = s.connection;
  c->database = s.database;
  c->answer = true;
  return c;
}

// The live answer: the rowids of the rows the statement selects, in its
// order, over the table itself.
std::unique_ptr<RowCursor> LiveAnswer(Statement &s, const LiveShape &shape) {
  // The rowid goes in as the first column: "SELECT name FROM cust" becomes "SELECT rowid, name
  // FROM cust". The loop below then reads column 0 as the row's key.
  size_t select = UpperAscii(s.text).find("SELECT");
  std::string text = s.text.substr(0, select + 6) + " rowid," + s.text.substr(select + 6);
  std::unique_ptr<SqlQuery> prepared;
  try {
    prepared = std::make_unique<SqlQuery>(*s.connection, text);
  } catch (const EngineError &e) {
    // A table of an SQLite file may keep no rowid (WITHOUT ROWID): its rows have no lasting name here.
    if (e.code == kEngSqlError) Fail(kEngLiveAnswerImpossible);
    throw;
  }
  SqlQuery &q = *prepared;
  Apply(s.parameters, q);
  auto c = NewCursor(s);
  {
    CancelWatch watch(*s.connection);
    while (q.Step()) c->rows.push_back(sqlite::sqlite3_column_int64(q.get(), 0));
  }
  c->source = shape.schema + "." + QuoteName(shape.table);
  c->tableName = shape.table;
  c->driverType = s.connection->local ? "KORAL" : "SQLITE";
  c->live = true;
  c->readOnly = false;
  std::vector<RowField> all = TableFields(*s.connection, shape.schema, shape.table);
  // The outer loop runs over the answer's columns, so the cursor's fields follow the order of the
  // statement and not that of the table.
  for (const std::string &column : shape.columns)
    for (const RowField &f : all)
      if (strcasecmp(f.name.c_str(), column.c_str()) == 0) c->fields.push_back(f);
  // Memo, binary and OLE fields of our tables keep their whole values out of the record.
  if (s.connection->local)
    for (RowField &f : c->fields)
      if (std::optional<uint16_t> subtype = LocalBlobSubtype(*s.connection, shape.table, f.name))
        f.type = logical::kBlob, f.subtype = *subtype;
  LayOut(*c);
  if (s.constrained) {
    // The answer may outlive the statement: the check keeps its own copy of the text and the values.
    c->checkWrite = [connection = s.connection, text = s.text, parameters = s.parameters, shape](
                        RowCursor &cursor, const int64_t *key, const void *record, const std::vector<size_t> &changed) {
      RequireWithinStatement(*connection, text, parameters, shape, cursor, key, record, changed);
    };
  }
  return c;
}

// A snapshot: the rows copied into a temporary table of the connection.
std::unique_ptr<RowCursor> SnapshotAnswer(Statement &s) {
  sqlite3_stmt *q = s.query->get();
  int n = sqlite::sqlite3_column_count(q);
  // All rows are held in memory first, because the temporary table's column types and widths
  // depend on the values of the whole answer.
  std::vector<std::vector<sqlite3_value *>> rows;
  std::vector<int> widths(size_t(n), 1);
  std::vector<int> kinds(size_t(n), SQLITE_NULL);
  // The copied values are plain pointers that nothing else frees, so this runs in both catch
  // blocks and after the rows are inserted.
  auto release = [&] {
    for (auto &row : rows)
      for (sqlite3_value *v : row) sqlite::sqlite3_value_free(v);
  };
  try {
    CancelWatch watch(*s.connection);
    Progress progress;
    while (s.query->Step()) {
      std::vector<sqlite3_value *> row;
      for (int i = 0; i < n; ++i) {
        // The value SQLite returns for a column lasts only until the next step; the copy outlives
        // it.
        sqlite3_value *v = sqlite::sqlite3_value_dup(sqlite::sqlite3_column_value(q, i));
        if (!v) throw std::bad_alloc();
        row.push_back(v);
        int kind = sqlite::sqlite3_value_type(v);
        // Text wins over other kinds, and a float widens an integer column: 1, NULL, 2.5 makes
        // FLOAT, and a later 'x' makes TEXT. NULLs do not change the kind found so far.
        if (kinds[size_t(i)] == SQLITE_NULL || kind == SQLITE_TEXT || (kind == SQLITE_FLOAT && kinds[size_t(i)] == SQLITE_INTEGER))
          if (kind != SQLITE_NULL) kinds[size_t(i)] = kind;
        if (kind == SQLITE_TEXT) widths[size_t(i)] = std::max(widths[size_t(i)], sqlite::sqlite3_value_bytes(v));
      }
      rows.push_back(std::move(row));
      progress.Report(std::to_string(rows.size()) + " records");
    }
  } catch (...) {
    release();
    throw;
  }
  auto c = NewCursor(s);
  // The counter belongs to the connection and only grows, so two snapshots on one connection do
  // not get the same table name.
  std::string name = "answer_" + std::to_string(++s.connection->answers);
  std::string columns, marks;
  std::set<std::string> used;
  // The columns that copy a memo, binary or OLE field of our tables, with its subtype.
  std::map<int, uint16_t> blobs;
  for (int i = 0; i < n; ++i) {
    const char *given = sqlite::sqlite3_column_name(q, i);
    std::string column = given ? SourceAnsi(given, "column " + std::to_string(i + 1)) : "";
    if (column.empty()) column = "COLUMN" + std::to_string(i + 1);
    // Names are compared without regard to case and the suffixes add up: three columns named A
    // become A, A_2 and A_2_3.
    for (int k = 2; !used.insert(UpperAscii(column)).second; ++k) column += "_" + std::to_string(k);
    const char *declared = sqlite::sqlite3_column_decltype(q, i);
    std::string type = declared ? Utf8ToAnsi(declared) : "";
    RowField guess = FieldOfDeclaredType(column, type);
    const char *originTable = sqlite::sqlite3_column_table_name(q, i);
    const char *originColumn = sqlite::sqlite3_column_origin_name(q, i);
    std::optional<uint16_t> blob;
    if (s.connection->local && originTable && originColumn)
      blob = LocalBlobSubtype(*s.connection, Utf8ToAnsi(originTable), Utf8ToAnsi(originColumn));
    if (blob) {
      blobs[i] = *blob;
    } else if (!declared || (guess.type == 1 && type.find('(') == std::string::npos)) {
      // Reached when the column has no declared type, or a text type without a length. The kind
      // seen in the rows decides: texts of at most 12 bytes give CHAR(12), and a column of NULLs
      // alone gives CHAR(1). Widths count UTF-8 bytes, which are at least as many as the
      // characters.
      switch (kinds[size_t(i)]) {
        case SQLITE_INTEGER: type = "INTEGER"; break;
        case SQLITE_FLOAT: type = "REAL"; break;
        case SQLITE_BLOB: type = "BLOB"; break;
        default: type = "CHAR(" + std::to_string(widths[size_t(i)]) + ")";
      }
    }
    columns += (i ? ", " : "") + QuoteName(column) + " " + type;
    marks += i ? ", ?" : "?";
  }
  try {
    s.connection->Run("CREATE TEMP TABLE " + QuoteName(name) + " (" + columns + ")");
    SqlQuery insert(*s.connection, "INSERT INTO temp." + QuoteName(name) + " VALUES (" + marks + ")");
    for (auto &row : rows) {
      for (int i = 0; i < n; ++i) insert.Bind(i + 1, row[size_t(i)]);
      insert.Step();
      // Makes the compiled insert ready for the next row and drops the values of this one.
      insert.Reset();
    }
  } catch (...) {
    release();
    throw;
  }
  release();
  c->source = "temp." + QuoteName(name);
  c->tableName = name;
  c->readOnly = false;
  c->fields = TableFields(*s.connection, "temp", name);
  // The fields were read back from the new table, so their positions match the answer's column
  // numbers kept in blobs.
  for (const auto &[i, subtype] : blobs) c->fields[size_t(i)].type = logical::kBlob, c->fields[size_t(i)].subtype = subtype;
  LayOut(*c);
  TakeKeyset(*c);
  return c;
}

}  // namespace

// A standard database gets its in-memory connection here on first use, with our tables registered
// on it; later calls return the same one. A database of another type must have its connection
// already, or the call is refused.
std::shared_ptr<SqlConnection> ConnectionOf(ENGHandle database) {
  Database &d = Engine().handles.As<Database>(database);
  if (!d.sql) {
    if (d.type != "STANDARD") Fail(kEngNotApplicable, "The database has no SQL connection.");
    d.sql = std::make_shared<SqlConnection>(":memory:", database, true);
    RegisterLocalTables(*d.sql);
  }
  return d.sql;
}

void RemoveSqlHandle(ENGHandle handle) {
  EngineState &e = Engine();
  // Copied out before the handle is removed, because the connection is reached through the object
  // that goes with it. The shared pointer also keeps the connection alive for the detaching below.
  std::shared_ptr<SqlConnection> connection;
  if (e.handles.Holds(handle, HandleKind::Statement)) connection = e.handles.As<Statement>(handle).connection;
  else if (e.handles.Holds(handle, HandleKind::RowCursor)) connection = e.handles.As<RowCursor>(handle).connection;
  e.handles.Remove(handle);
  DetachIdleLocalTables(connection);
}

void PrepareStatement(Statement &s, const std::string &text) {
  // The former query, server statement and values go first, so values bound for an earlier text do
  // not reach the new one.
  s.query.reset();
  s.server.reset();
  s.parameters.clear();
  if (!s.connection) {
    s.text = text;
    s.server = ServerOf(s.database).Prepare(text);
    return;
  }
  SqlConnection &c = *s.connection;
  s.text = c.local ? PreScan(text) : text;
  s.definition = c.local && IsDefinition(s.text);
  // Definitions are not compiled here; ExecuteStatement passes their text to RunDefinition.
  if (s.definition) return;
  // SQLite reports one missing table at a time. A join of three tables not yet attached therefore
  // fails three times, attaches one after each failure and compiles on the fourth attempt.
  for (int attempt = 0;; ++attempt) {
    sqlite3_stmt *probe = nullptr;
    int rc = sqlite::sqlite3_prepare_v2(c.db, AnsiToUtf8(s.text).c_str(), -1, &probe, nullptr);
    sqlite::sqlite3_finalize(probe);
    std::string missing = rc == SQLITE_OK ? "" : MissingTable(c.db);
    // The limit on attempts ends the loop when a table is still reported missing after it was
    // attached. Other failures leave the loop as well, and the SqlQuery built below throws them
    // with SQLite's message.
    if (rc != SQLITE_OK && c.local && !missing.empty() && attempt < kMaxAttachments) {
      try {
        AttachLocalTable(c, missing, ResolveAliasReference(missing));
      } catch (EngineError &e) {
        e.context.emplace(kContextTable, missing);
        throw;
      }
      continue;
    }
    break;
  }
  s.query = std::make_unique<SqlQuery>(c, s.text);
}

void BindParameters(Statement &s, uint16_t count, const EngineFieldDescriptor *descriptors, const uint8_t *values) {
  if (!s.query && !s.definition && !s.server) Fail(kEngNotApplicable, "The statement is not prepared.");
  if (count && (!descriptors || !values)) Fail(kEngNotApplicable);
  // Collected apart from the statement, so a bad field halfway leaves the values bound earlier as
  // they were.
  std::vector<SqlParameter> parameters;
  for (uint16_t i = 0; i < count; ++i) {
    const EngineFieldDescriptor &d = descriptors[i];
    const uint8_t *v = values + d.offset;
    SqlParameter p;
    int32_t indicator = 1;
    // Copied bytewise because the host's buffer need not be aligned. An indicator of -1 means
    // null, and the value itself is then not read.
    std::memcpy(&indicator, values + d.nullOffset, 4);
    if (indicator == -1) {
      parameters.push_back(p);
      continue;
    }
    switch (d.type) {
      case 1:
        p.kind = SQLITE_TEXT;
        // A text that fills its field has no closing zero, so the length limits the scan.
        p.text.assign(reinterpret_cast<const char *>(v), strnlen(reinterpret_cast<const char *>(v), d.length));
        break;
      case 2: case 10: case 11: {
        p.kind = SQLITE_TEXT;
        int32_t date = 0;
        uint32_t ms = 0;
        if (d.type == 2) std::memcpy(&date, v, 4);
        if (d.type == 10) std::memcpy(&ms, v, 4);
        if (d.type == 11) {
          double ts;
          std::memcpy(&ts, v, 8);
          // The whole days become the date and the rest the time of day, in milliseconds.
          date = int32_t(ts / kMsPerDay);
          ms = uint32_t(ts - double(date) * kMsPerDay);
        }
        int m = 0, dd = 0, y = 0;
        char buffer[40] = "";
        // A time alone carries no date to decode. The error names the parameter by its position,
        // counted from 1.
        if (d.type != 10 && !DecodeDate(date, m, dd, y)) FailWith(kEngInvalidDate, kContextField, std::to_string(i + 1));
        if (d.type == 2) std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, dd);
        // The milliseconds are split by division and remainder: 3723004 gives 01:02:03.004.
        if (d.type == 10)
          std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u.%03u", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
        if (d.type == 11)
          std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02u:%02u:%02u.%03u", y, m, dd, ms / 3600000,
                        ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
        p.text = buffer;
        break;
      }
      // Any nonzero value is bound as 1.
      case 4: { uint16_t b; std::memcpy(&b, v, 2); p.kind = SQLITE_INTEGER, p.integer = b != 0; break; }
      case 6: { int32_t n; std::memcpy(&n, v, 4); p.kind = SQLITE_INTEGER, p.integer = n; break; }
      case 7: { double n; std::memcpy(&n, v, 8); p.kind = SQLITE_FLOAT, p.real = n; break; }
      default: FailWith(kEngBadField, kContextField, std::to_string(i + 1), "A parameter of this type cannot be bound.");
    }
    parameters.push_back(p);
  }
  if (s.server) s.server->Bind(std::move(parameters));
  else s.parameters = std::move(parameters);
}

ENGHandle ExecuteStatement(Statement &s) {
  if (s.server) {
    std::unique_ptr<RowCursor> answer = s.server->Execute(s.answerMode);
    if (!answer) return 0;
    // A server's cursor does not come from NewCursor, so its owning session is set here.
    answer->owner = Engine().currentSession;
    return Engine().handles.Add(std::move(answer));
  }
  if (s.definition) {
    RunDefinition(*s.connection, s.text);
    return 0;
  }
  if (!s.query) Fail(kEngNotApplicable, "The statement is not prepared.");
  // Allows the same prepared statement to run again. The reset also clears the bindings, so the
  // kept parameters are applied anew for each run.
  s.query->Reset();
  Apply(s.parameters, *s.query);
  // A compiled statement that returns rows has columns, which tells a query from a change without
  // running it.
  bool isQuery = s.query->get() && sqlite::sqlite3_column_count(s.query->get()) > 0;
  if (!isQuery) {
    CancelWatch watch(*s.connection);
    while (s.query->Step()) {
    }
    return 0;
  }
  std::unique_ptr<RowCursor> c;
  if (s.answerMode == 1) {
    LiveShape shape = LiveShapeOf(s);
    // A live answer that cannot be given is an error; no snapshot is returned in its place.
    if (shape.table.empty()) Fail(kEngLiveAnswerImpossible);
    c = LiveAnswer(s, shape);
  } else {
    c = SnapshotAnswer(s);
  }
  return Engine().handles.Add(std::move(c));
}

// The first column of that name wins, compared without regard to case. An expression gives an
// empty text, while a name the answer does not have fails with kEngBadField.
std::string FieldOrigin(Statement &s, const std::string &column) {
  if (s.server) return s.server->Origin(column);
  sqlite3_stmt *q = s.query ? s.query->get() : nullptr;
  if (!q) Fail(kEngNotApplicable, "The statement is not prepared.");
  for (int i = 0; i < sqlite::sqlite3_column_count(q); ++i) {
    const char *name = sqlite::sqlite3_column_name(q, i);
    if (name && strcasecmp(Utf8ToAnsi(name).c_str(), column.c_str()) == 0) {
      const char *table = sqlite::sqlite3_column_table_name(q, i);
      return table ? Utf8ToAnsi(table) : "";
    }
  }
  FailWith(kEngBadField, kContextField, column);
}
