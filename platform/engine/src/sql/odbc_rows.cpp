// ODBC rows: statement handles with their bound values (texts in the data
// source's UTF-8) and runs the host may cancel, the values of a
// row in record buffers and back, table cursors keyed by the primary key
// (each write a statement of its own with the values bound), copies of
// answers and of tables without a key, and prepared statements.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/sql/odbc_entries.h"
#include "platform/engine/src/sql/odbc_server.h"
#include "platform/engine/src/sql/statement.h"
#include "platform/win32/kernel/ansi_text.h"

using namespace logical;

namespace {

constexpr SQLULEN kLongestString = 4095;

bool Worked(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

std::string Joined(const std::vector<std::string> &parts, const std::string &between) {
  std::string out;
  for (const std::string &p : parts) out += (out.empty() ? "" : between) + p;
  return out;
}

SQLSMALLINT SqlTypeOf(const RowField &f) { return SQLSMALLINT(int32_t(f.serverType)); }

constexpr auto kCancelPeriod = std::chrono::milliseconds(250);

// The length of UTF-8 text cut off at a buffer's end, without the last
// character that may have been cut in two.
size_t WholeCharacters(const char *text, size_t length) {
  while (length > 0 && (static_cast<unsigned char>(text[length - 1]) & 0xC0) == 0x80) --length;
  if (length > 0 && (static_cast<unsigned char>(text[length - 1]) & 0x80)) --length;
  return length;
}

}  // namespace

std::string OdbcWire(const std::string &ansi) { return AnsiToUtf8(ansi); }


RowField OdbcField(const std::string &name, SQLSMALLINT sqlType, SQLULEN size) {
  RowField f;
  f.name = name;
  f.serverType = uint32_t(int32_t(sqlType));
  switch (sqlType) {
    case SQL_BIT: f.type = kBool; break;
    case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: f.type = kInt; break;
    case SQL_BIGINT: case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_NUMERIC: case SQL_DECIMAL:
      f.type = kDouble;
      break;
    case SQL_TYPE_DATE: case SQL_DATE: f.type = kDate; break;
    case SQL_TYPE_TIME: case SQL_TIME: f.type = kTime; break;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: f.type = kTimestamp; break;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: f.type = kBytes, f.width = 255; break;
    default:
      f.type = kString;
      f.width = uint16_t(size > 0 && size <= kLongestString ? size : 255);
  }
  return f;
}

OdbcValue OdbcValueOf(const RowField &f, const void *record) {
  OdbcValue v;
  v.sqlType = SqlTypeOf(f);
  if (IsNull(f, record)) return v;
  const uint8_t *in = At(f, record);
  switch (f.type) {
    case kString: v.data = std::string(reinterpret_cast<const char *>(in), strnlen(reinterpret_cast<const char *>(in), f.width)); break;
    case kBytes: v.data = std::string(reinterpret_cast<const char *>(in), f.width), v.binary = true; break;
    case kDate: { int32_t d; std::memcpy(&d, in, 4); v.data = DateText(d); break; }
    case kTime: { uint32_t t; std::memcpy(&t, in, 4); v.data = TimeText(t); break; }
    case kTimestamp: { double ts; std::memcpy(&ts, in, 8); v.data = TimestampText(ts); break; }
    case kBool: { uint16_t b; std::memcpy(&b, in, 2); v.data = b ? "1" : "0"; break; }
    case kInt: { int32_t n; std::memcpy(&n, in, 4); v.data = std::to_string(n); break; }
    default: {
      double n;
      std::memcpy(&n, in, 8);
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", n);
      v.data = text;
    }
  }
  return v;
}

void OdbcStoreText(const RowField &f, const std::optional<std::string> &text, void *record) {
  uint8_t *out = At(f, record);
  std::memset(out, 0, f.length);
  bool null = !text;
  const char *t = text ? text->c_str() : "";
  switch (f.type) {
    case kString: case kBytes: std::memcpy(out, t, std::min<size_t>(text ? text->size() : 0, f.width)); break;
    case kDate: case kTime: case kTimestamp: null = null || !StoreTemporal(f, t, out); break;
    case kBool: {
      // A driver writes a bit as "1" or "0"; some as the server's own "t" or "true".
      uint16_t v = t[0] == '1' || t[0] == 't' || t[0] == 'T';
      std::memcpy(out, &v, 2);
      break;
    }
    case kInt: {
      int32_t v = int32_t(std::strtol(t, nullptr, 10));
      std::memcpy(out, &v, 4);
      break;
    }
    default: {
      double v = std::strtod(t, nullptr);
      std::memcpy(out, &v, 8);
    }
  }
  static_cast<uint8_t *>(record)[f.nullOffset] = null;
}

OdbcCall::OdbcCall(OdbcServer &server) : server_(server) {
  if (!Worked(odbc::SQLAllocHandle(SQL_HANDLE_STMT, server.connection, &handle)))
    server.Fail(SQL_HANDLE_DBC, server.connection, "");
}

OdbcCall::~OdbcCall() { odbc::SQLFreeHandle(SQL_HANDLE_STMT, handle); }

void OdbcCall::Check(SQLRETURN rc) {
  if (Worked(rc) || rc == SQL_NO_DATA) return;
  try {
    server_.Fail(SQL_HANDLE_STMT, handle, text_);
  } catch (EngineError &e) {
    // Drivers report a cancelled statement in their own words (SQLite's: "interrupted").
    if (cancelled_) e.code = kEngStatementCancelled;
    throw;
  }
}

void OdbcCall::Bind(const std::vector<OdbcValue> &values) {
  odbc::SQLFreeStmt(handle, SQL_CLOSE);
  odbc::SQLFreeStmt(handle, SQL_RESET_PARAMS);
  bound_.clear();
  for (const OdbcValue &v : values) {
    Bound &b = bound_.emplace_back();
    b.binary = v.binary;
    b.data = v.binary || v.asRead ? v.data.value_or("") : OdbcWire(v.data.value_or(""));
    b.indicator = v.data ? SQLLEN(b.data.size()) : SQL_NULL_DATA;
    // A decimal column is told the digits the value has after its point.
    size_t point = b.data.find('.');
    SQLSMALLINT digits = SQLSMALLINT(
        (v.sqlType == SQL_NUMERIC || v.sqlType == SQL_DECIMAL) && point != std::string::npos ? b.data.size() - point - 1 : 0);
    size_t length = b.data.size();
    // A value given back needs room for the longest answer and a closing zero.
    if (v.direction != SQL_PARAM_INPUT) b.data.resize(std::max(length, v.room) + 1);
    Check(odbc::SQLBindParameter(handle, SQLUSMALLINT(bound_.size()), v.direction, v.binary ? SQL_C_BINARY : SQL_C_CHAR,
                           v.sqlType, std::max<SQLULEN>(std::max(length, v.room), 1), digits, b.data.data(),
                           SQLLEN(b.data.size()), &b.indicator));
  }
}

std::optional<std::string> OdbcCall::Output(size_t n, const std::string &what) const {
  const Bound &b = bound_.at(n);
  if (b.indicator == SQL_NULL_DATA) return std::nullopt;
  size_t room = b.data.size() - (b.binary ? 0 : 1);
  size_t length = b.indicator == SQL_NO_TOTAL ? room : std::min(size_t(b.indicator), room);
  if (b.binary) return b.data.substr(0, length);
  if (b.indicator == SQL_NO_TOTAL || size_t(b.indicator) > room) length = WholeCharacters(b.data.data(), length);
  return SourceAnsi(b.data.substr(0, length), what);
}

SQLRETURN OdbcCall::Watched(const std::function<SQLRETURN()> &run) {
  if (!HostWatches(kCallbackQueryCancel)) return run();
  // The driver's call blocks: it runs on a thread of its own while this
  // thread, the one the host's callbacks belong to, asks the host.
  std::mutex m;
  std::condition_variable done;
  bool finished = false;
  cancelled_ = false;
  SQLRETURN rc = SQL_ERROR;
  std::thread worker([&] {
    SQLRETURN result = run();
    std::lock_guard<std::mutex> lock(m);
    rc = result;
    finished = true;
    done.notify_one();
  });
  std::unique_lock<std::mutex> lock(m);
  while (!done.wait_for(lock, kCancelPeriod, [&] { return finished; })) {
    if (cancelled_) continue;
    lock.unlock();
    // The driver answers the request by failing the statement it runs.
    if (HostStops(kCallbackQueryCancel)) cancelled_ = true, odbc::SQLCancel(handle);
    lock.lock();
  }
  lock.unlock();
  worker.join();
  return rc;
}

void OdbcCall::Run(const std::string &text) {
  text_ = text;
  server_.Trace(ServerDriver::kTraceStatement, text);
  std::string wire = OdbcWire(text_);
  Check(Watched([&] { return odbc::SQLExecDirect(handle, reinterpret_cast<SQLCHAR *>(wire.data()), SQLINTEGER(wire.size())); }));
}

void OdbcCall::Prepare(const std::string &text) {
  text_ = text;
  server_.Trace(ServerDriver::kTraceStatement, "PREPARE " + text);
  std::string wire = OdbcWire(text_);
  Check(odbc::SQLPrepare(handle, reinterpret_cast<SQLCHAR *>(wire.data()), SQLINTEGER(wire.size())));
}

void OdbcCall::Execute() {
  server_.Trace(ServerDriver::kTraceStatement, text_);
  Check(Watched([&] { return odbc::SQLExecute(handle); }));
}

bool OdbcCall::Fetch() {
  SQLRETURN rc = odbc::SQLFetch(handle);
  if (rc == SQL_NO_DATA) return false;
  Check(rc);
  return true;
}

SQLLEN OdbcCall::RowCount() {
  SQLLEN rows = 0;
  Check(odbc::SQLRowCount(handle, &rows));
  return rows;
}

SQLSMALLINT OdbcCall::Columns() {
  SQLSMALLINT columns = 0;
  Check(odbc::SQLNumResultCols(handle, &columns));
  return columns;
}

std::optional<std::string> OdbcCall::Text(SQLUSMALLINT column) {
  std::optional<std::string> text = Raw(column);
  if (!text) return text;
  return SourceAnsi(*text, "column " + std::to_string(column));
}

std::optional<std::string> OdbcCall::Raw(SQLUSMALLINT column) {
  std::string text;
  char part[256];
  SQLLEN length = 0;
  for (;;) {
    SQLRETURN rc = odbc::SQLGetData(handle, column, SQL_C_CHAR, part, sizeof part, &length);
    if (rc == SQL_NO_DATA) break;
    Check(rc);
    if (length == SQL_NULL_DATA) return std::nullopt;
    // A longer value comes in parts, each but the last filling the buffer.
    bool more = length == SQL_NO_TOTAL || length >= SQLLEN(sizeof part);
    text += more ? std::string(part, sizeof part - 1) : std::string(part, size_t(length));
    if (!more) break;
  }
  return text;
}

void OdbcCall::Store(SQLUSMALLINT column, const RowField &f, void *record) {
  uint8_t *out = At(f, record);
  std::memset(out, 0, f.length);
  SQLLEN length = 0;
  bool null = false;
  auto get = [&](SQLSMALLINT cType, void *place, SQLLEN size) {
    SQLRETURN rc = odbc::SQLGetData(handle, column, cType, place, size, &length);
    Check(rc);
    null = rc == SQL_NO_DATA || length == SQL_NULL_DATA;
  };
  switch (f.type) {
    case kString: {
      // Room for the field's characters in UTF-8, three bytes at most each in code page 1252.
      std::vector<char> text(f.width * 3u + 4u);
      get(SQL_C_CHAR, text.data(), SQLLEN(text.size()));
      if (null) break;
      size_t room = text.size() - 1;
      size_t bytes = length == SQL_NO_TOTAL || size_t(length) > room ? WholeCharacters(text.data(), room) : size_t(length);
      std::string ansi = SourceAnsi(std::string(text.data(), bytes), f.name);
      std::memcpy(out, ansi.data(), std::min<size_t>(ansi.size(), f.width));
      break;
    }
    case kBytes: get(SQL_C_BINARY, out, f.width); break;
    case kInt: get(SQL_C_SLONG, out, 4); break;
    case kDouble: get(SQL_C_DOUBLE, out, 8); break;
    case kBool: {
      unsigned char bit = 0;
      get(SQL_C_BIT, &bit, 1);
      uint16_t v = bit != 0;
      std::memcpy(out, &v, 2);
      break;
    }
    case kDate: case kTime: case kTimestamp: {
      SQL_TIMESTAMP_STRUCT ts{};
      char text[48];
      if (f.type == kTime) {
        SQL_TIME_STRUCT t{};
        get(SQL_C_TYPE_TIME, &t, sizeof t);
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", t.hour, t.minute, t.second);
      } else {
        get(SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts);
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%03u", ts.year, ts.month, ts.day, ts.hour,
                      ts.minute, ts.second, unsigned(ts.fraction / 1000000));
      }
      null = null || !StoreTemporal(f, text, out);
      break;
    }
  }
  static_cast<uint8_t *>(record)[f.nullOffset] = null;
}

namespace {

// Rows held by the cursor as record images: a statement's answer, or the
// rows of a table without a key.
class OdbcCopiedRows : public CopiedRows {
 public:
  explicit OdbcCopiedRows(std::vector<std::vector<uint8_t>> rows) : CopiedRows(rows.size()), rows_(std::move(rows)) {}

  bool Read(RowCursor &c, int64_t key, void *record) override {
    if (!Holds(key)) return false;
    std::memcpy(record, rows_[size_t(key)].data(), c.recordSize);
    return true;
  }

 private:
  std::vector<std::vector<uint8_t>> rows_;
};

// Every row the call's answer has, read into records of the cursor's fields.
std::vector<std::vector<uint8_t>> CopyRows(OdbcCall &call, const RowCursor &c) {
  std::vector<std::vector<uint8_t>> rows;
  while (call.Fetch()) {
    std::vector<uint8_t> record(c.recordSize);
    for (size_t i = 0; i < c.fields.size(); ++i) call.Store(SQLUSMALLINT(i + 1), c.fields[i], record.data());
    rows.push_back(std::move(record));
  }
  return rows;
}

std::string ColumnList(OdbcServer &server, const RowCursor &c) {
  std::vector<std::string> columns;
  for (const RowField &f : c.fields) columns.push_back(server.Quote(f.name));
  return Joined(columns, ", ");
}

// A table's rows, each named by the values of its primary key; the
// cursor's keys are places in the key list.
class OdbcTableRows : public RowStore {
 public:
  OdbcTableRows(std::shared_ptr<OdbcServer> server, OdbcTable table)
      : server_(std::move(server)), table_(std::move(table)) {
    for (const std::string &k : table_.key)
      for (size_t i = 0; i < table_.fields.size(); ++i)
        if (table_.fields[i].name == k) keyFields_.push_back(i);
  }

  std::vector<int64_t> Keys(RowCursor &c, const std::string &orderBy) override {
    std::string columns = KeyColumns(c);
    OdbcCall call(*server_);
    call.Run("SELECT " + columns + " FROM " + server_->Quoted(table_) + " ORDER BY " + (orderBy.empty() ? columns : orderBy));
    keys_.clear();
    std::vector<int64_t> keys;
    while (call.Fetch()) {
      keys.push_back(int64_t(keys_.size()));
      keys_.push_back(ReadKey(c, call, false));
    }
    return keys;
  }

  bool Read(RowCursor &c, int64_t key, void *record) override {
    std::vector<OdbcValue> values;
    std::string where = Where(c, key, values);
    OdbcCall call(*server_);
    call.Bind(values);
    call.Run("SELECT " + ColumnList(*server_, c) + " FROM " + server_->Quoted(table_) + " WHERE " + where);
    if (!call.Fetch()) return false;
    for (size_t i = 0; i < c.fields.size(); ++i) call.Store(SQLUSMALLINT(i + 1), c.fields[i], record);
    return true;
  }

  // Blank fields are left out, so that the data source's defaults fill
  // them. A key left blank is the data source's to make, where its key can
  // be read back; elsewhere it must be given.
  int64_t Insert(RowCursor &c, const void *record) override {
    bool made = false;
    for (size_t i : keyFields_) {
      if (!IsNull(c.fields[i], record)) continue;
      if (server_->madeKeys == OdbcServer::MadeKeys::None)
        FailWith(kEngRequiredField, kContextField, c.fields[i].name, "A new row of this data source needs its key.");
      made = true;
    }
    std::vector<std::string> columns, markers;
    std::vector<OdbcValue> values;
    for (const RowField &f : c.fields) {
      OdbcValue v = OdbcValueOf(f, record);
      if (!v.data) continue;
      columns.push_back(server_->Quote(f.name));
      markers.push_back("?");
      values.push_back(std::move(v));
    }
    std::string text = "INSERT INTO " + server_->Quoted(table_) +
                       (columns.empty() ? " DEFAULT VALUES"
                                        : " (" + Joined(columns, ", ") + ") VALUES (" + Joined(markers, ", ") + ")");
    bool returning = made && server_->madeKeys == OdbcServer::MadeKeys::Returning;
    if (returning) text += " RETURNING " + KeyColumns(c);
    OdbcCall call(*server_);
    call.Bind(values);
    call.Run(text);
    if (!made) {
      keys_.push_back(KeyOf(c, record));
    } else if (returning) {
      keys_.push_back(ReadKey(c, call));
    } else {
      OdbcCall back(*server_);
      back.Run("SELECT " + KeyColumns(c) + " FROM " + server_->Quoted(table_) + " WHERE rowid = last_insert_rowid()");
      try {
        keys_.push_back(ReadKey(c, back));
      } catch (const EngineError &) {
        // SQLite keeps a blank key that is not its row id: the row could
        // never be found again, so it is taken back.
        OdbcCall undo(*server_);
        undo.Run("DELETE FROM " + server_->Quoted(table_) + " WHERE rowid = last_insert_rowid()");
        throw;
      }
    }
    return int64_t(keys_.size()) - 1;
  }

  bool Update(RowCursor &c, int64_t key, const void *record, const std::vector<size_t> &changed,
              const std::vector<size_t> &checked) override {
    std::vector<std::string> set;
    std::vector<OdbcValue> values;
    for (size_t i : changed) {
      set.push_back(server_->Quote(c.fields[i].name) + " = ?");
      values.push_back(OdbcValueOf(c.fields[i], record));
    }
    std::string where = Where(c, key, values);
    for (size_t i : checked) {
      // A field read as no value is checked as still none; drivers give an untyped "? IS NULL" no type.
      OdbcValue read = OdbcValueOf(c.fields[i], c.readImage.data());
      where += " AND " + server_->Quote(c.fields[i].name) + (read.data ? " = ?" : " IS NULL");
      if (read.data) values.push_back(read);
    }
    OdbcCall call(*server_);
    call.Bind(values);
    call.Run("UPDATE " + server_->Quoted(table_) + " SET " + Joined(set, ", ") + " WHERE " + where);
    if (call.RowCount() == 0) return false;
    keys_[size_t(key)] = KeyOf(c, record);  // the key itself may have been changed
    return true;
  }

  bool Delete(RowCursor &c, int64_t key) override {
    std::vector<OdbcValue> values;
    std::string where = Where(c, key, values);
    OdbcCall call(*server_);
    call.Bind(values);
    call.Run("DELETE FROM " + server_->Quoted(table_) + " WHERE " + where);
    return call.RowCount() != 0;
  }

 private:
  std::string KeyColumns(RowCursor &c) const {
    std::vector<std::string> columns;
    for (size_t i : keyFields_) columns.push_back(server_->Quote(c.fields[i].name));
    return Joined(columns, ", ");
  }

  // The key of the call's next row (its columns first); a key the data
  // source read back must name its row. Keys are kept as the data source
  // spells them, so that a row whose key the code page cannot spell still
  // has its place (reading it is refused, naming the field).
  std::vector<OdbcValue> ReadKey(RowCursor &c, OdbcCall &call, bool fetch = true) const {
    if (fetch && !call.Fetch()) Fail(kEngRequiredField, "The data source gave no key for the new row.");
    std::vector<OdbcValue> key;
    for (size_t n = 0; n < keyFields_.size(); ++n) {
      key.push_back({call.Raw(SQLUSMALLINT(n + 1)), SqlTypeOf(c.fields[keyFields_[n]]), false});
      key.back().asRead = true;
      if (fetch && !key.back().data)
        FailWith(kEngRequiredField, kContextField, c.fields[keyFields_[n]].name, "The data source made no key for the new row.");
    }
    return key;
  }

  std::vector<OdbcValue> KeyOf(RowCursor &c, const void *record) const {
    std::vector<OdbcValue> key;
    for (size_t i : keyFields_) key.push_back(OdbcValueOf(c.fields[i], record));
    return key;
  }

  // The condition naming the key's row; its values appended to the bound ones.
  std::string Where(RowCursor &c, int64_t key, std::vector<OdbcValue> &values) const {
    if (key < 0 || size_t(key) >= keys_.size()) Fail(kEngRecordGone);
    std::vector<std::string> parts;
    for (size_t n = 0; n < keyFields_.size(); ++n) {
      parts.push_back(server_->Quote(c.fields[keyFields_[n]].name) + " = ?");
      values.push_back(keys_[size_t(key)][n]);
    }
    return Joined(parts, " AND ");
  }

  std::shared_ptr<OdbcServer> server_;
  OdbcTable table_;
  std::vector<size_t> keyFields_;
  std::vector<std::vector<OdbcValue>> keys_;
};

class OdbcStatement : public ServerStatement {
 public:
  OdbcStatement(std::shared_ptr<OdbcServer> server, const std::string &text)
      : server_(std::move(server)), call_(*server_) {
    call_.Prepare(text);
  }

  void Bind(std::vector<SqlParameter> parameters) override {
    values_.clear();
    for (const SqlParameter &p : parameters) {
      char text[40];
      switch (p.kind) {
        case SQLITE_INTEGER: values_.push_back({std::to_string(p.integer), SQL_BIGINT, false}); break;
        case SQLITE_FLOAT:
          std::snprintf(text, sizeof text, "%.17g", p.real);
          values_.push_back({std::string(text), SQL_DOUBLE, false});
          break;
        case SQLITE_TEXT: values_.push_back({p.text, SQL_VARCHAR, false}); break;
        default: values_.push_back({std::nullopt, SQL_VARCHAR, false});
      }
    }
  }

  std::unique_ptr<RowCursor> Execute(uint32_t answerMode) override {
    call_.Bind(values_);
    call_.Execute();
    if (call_.Columns() == 0) return nullptr;
    // Answers of a data source are copies of the rows.
    if (answerMode == 1) Fail(kEngLiveAnswerImpossible);
    return OdbcAnswer(call_, server_->database);
  }

  std::string Origin(const std::string &column) override {
    for (SQLSMALLINT i = 1; i <= call_.Columns(); ++i) {
      char name[256] = "", table[256] = "";
      SQLSMALLINT length = 0;
      call_.Check(odbc::SQLColAttribute(call_.handle, SQLUSMALLINT(i), SQL_DESC_NAME, name, sizeof name, &length, nullptr));
      if (column != SourceAnsi(name, column)) continue;
      call_.Check(odbc::SQLColAttribute(call_.handle, SQLUSMALLINT(i), SQL_DESC_BASE_TABLE_NAME, table, sizeof table, &length,
                                  nullptr));
      return SourceAnsi(table, column);
    }
    FailWith(kEngBadField, kContextField, column);
  }

 private:
  std::shared_ptr<OdbcServer> server_;
  OdbcCall call_;
  std::vector<OdbcValue> values_;
};

}  // namespace

std::unique_ptr<RowCursor> OdbcAnswer(OdbcCall &call, ENGHandle database) {
  auto c = std::make_unique<RowCursor>();
  c->database = database;
  c->answer = true;
  c->readOnly = true;
  c->tableName = "answer";
  c->driverType = "ODBC";
  for (SQLSMALLINT i = 1, n = call.Columns(); i <= n; ++i) {
    char name[256] = "";
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    call.Check(odbc::SQLDescribeCol(call.handle, SQLUSMALLINT(i), reinterpret_cast<SQLCHAR *>(name), sizeof name, &length,
                              &type, &size, &digits, &nullable));
    c->fields.push_back(OdbcField(SourceAnsi(std::string(name), "column " + std::to_string(i)), type, size));
  }
  LayOut(*c);
  c->store = std::make_shared<OdbcCopiedRows>(CopyRows(call, *c));
  odbc::SQLFreeStmt(call.handle, SQL_CLOSE);
  TakeKeyset(*c);
  return c;
}

std::shared_ptr<RowStore> OdbcRows(std::shared_ptr<OdbcServer> server, const OdbcTable &table) {
  if (!table.key.empty()) return std::make_shared<OdbcTableRows>(std::move(server), table);
  // LayOut of the table's fields gives the records the copy is made of.
  RowCursor layout;
  layout.fields = table.fields;
  LayOut(layout);
  OdbcCall call(*server);
  call.Run("SELECT " + ColumnList(*server, layout) + " FROM " + server->Quoted(table));
  return std::make_shared<OdbcCopiedRows>(CopyRows(call, layout));
}

std::unique_ptr<ServerStatement> OdbcServer::Prepare(const std::string &text) {
  return std::make_unique<OdbcStatement>(shared_from_this(), text);
}
