// PostgreSQL rows: the values of the server's text form in record buffers
// and back, table cursors keyed by the primary key (each write a statement
// of its own with the values as parameters), answers copied out of their
// results, and prepared statements.
#include "platform/engine/src/sql/pg_server.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/sql/statement.h"

using namespace logical;

namespace {

// Converts between the text form in which the server exchanges values and the engine's
// fixed-layout records, and builds the row stores and statements that use it. PgField chooses a
// column's record type, PgStore fills a field from text, and PgText turns a field back into a
// parameter. PgTableRows keeps a list of key values and runs a statement for each row operation,
// the cursor's key being an index into that list; PgAnswerRows serves rows already copied from a
// result. PgStatement prepares a text whose question marks PgMarkers has numbered, and hands its
// rows to PgAnswer.
constexpr uint32_t kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kFloat4Oid = 700,
                   kFloat8Oid = 701, kBpcharOid = 1042, kVarcharOid = 1043, kDateOid = 1082, kTimeOid = 1083,
                   kTimestampOid = 1114, kTimestampTzOid = 1184, kNumericOid = 1700;
constexpr int kPgRowsLongestString = 4095;
constexpr int kVarlenHeader = 4;  // a character column's type modifier counts four bytes more than its width

// The separator depends on out being non-empty, so a leading part must not be empty or the
// separator after it is lost.
std::string PgRowsJoined(const std::vector<std::string> &parts, const std::string &between) {
  std::string out;
  for (const std::string &p : parts) out += (out.empty() ? "" : between) + p;
  return out;
}

// Steps the counter before using it, so a counter that starts at 0 gives $1 first, as the server
// numbers parameters.
std::string Marker(size_t &n) { return "$" + std::to_string(++n); }

}  // namespace

// Sets name, type and width; offsets, and the length that PgStore clears by, are not set here.
// int2 and int4 share the four-byte integer, while int8, numeric and the float types go to a
// double. A type without a case of its own is kept as the server's text in a string of 255.
RowField PgField(const std::string &name, uint32_t type, int modifier) {
  RowField f;
  f.name = name;
  f.serverType = type;
  switch (type) {
    case kBoolOid: f.type = kBool; break;
    case kInt2Oid: case kInt4Oid: f.type = kInt; break;
    case kInt8Oid: case kFloat4Oid: case kFloat8Oid: case kNumericOid: f.type = kDouble; break;
    case kDateOid: f.type = kDate; break;
    case kTimeOid: f.type = kTime; break;
    case kTimestampOid: case kTimestampTzOid: f.type = kTimestamp; break;
    case kByteaOid: f.type = kBytes, f.width = 255; break;
    case kBpcharOid: case kVarcharOid:
      f.type = kString;
      // A varchar(20) has modifier 24 and gets width 20. The largest accepted modifier is 4099,
      // giving 4095; a larger one, or -1 for no declared width, gives 255.
      f.width = uint16_t(modifier > kVarlenHeader && modifier - kVarlenHeader <= kPgRowsLongestString ? modifier - kVarlenHeader
                                                                                               : 255);
      break;
    default: f.type = kString, f.width = 255;
  }
  return f;
}

// Writes one value and its null flag; a null text stands for SQL NULL. length is used for strings
// alone, so the other types need a text that ends in a zero byte.
void PgStore(const RowField &f, const char *text, int length, void *record) {
  uint8_t *out = At(f, record);
  // Cleared first, so that a short string is padded with zeros and a null leaves nothing of the
  // previous value behind.
  std::memset(out, 0, f.length);
  bool null = text == nullptr;
  switch (f.type) {
    case kString:
      // Longer text is cut at the width. A string that fills it has no terminating zero, which is
      // why PgText reads it back with strnlen.
      if (text) std::memcpy(out, text, std::min<size_t>(size_t(length), f.width));
      break;
    case kBytes:
      if (text) {
        size_t n = 0;
        // Decodes the server's text form into a buffer allocated by libpq, which therefore goes
        // back through PQfreemem. Null means that the allocation failed.
        unsigned char *raw = pq::PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &n);
        if (!raw) Fail(kEngOutOfMemory);
        std::memcpy(out, raw, std::min<size_t>(n, f.width));
        pq::PQfreemem(raw);
      }
      break;
    // The short circuit keeps a null text away from StoreTemporal, and a text that it reports as
    // not stored is flagged null as well.
    case kDate: case kTime: case kTimestamp: null = null || !StoreTemporal(f, text, out); break;
    case kBool: {
      // The server writes a boolean as t or f; the record holds it as 1 or 0 in two bytes.
      uint16_t v = text && text[0] == 't';
      std::memcpy(out, &v, 2);
      break;
    }
    case kInt: {
      int32_t v = text ? int32_t(std::strtol(text, nullptr, 10)) : 0;
      std::memcpy(out, &v, 4);
      break;
    }
    default: {
      double v = text ? std::strtod(text, nullptr) : 0;
      std::memcpy(out, &v, 8);
    }
  }
  // Written last, because the temporal case above may have turned a present text into a null.
  static_cast<uint8_t *>(record)[f.nullOffset] = null;
}

// The way back from PgStore. A null field gives no value, which Exec sends as SQL NULL and Insert
// takes as a column to leave out.
PgValue PgText(const RowField &f, const void *record) {
  if (IsNull(f, record)) return std::nullopt;
  const uint8_t *in = At(f, record);
  switch (f.type) {
    case kString: return std::string(reinterpret_cast<const char *>(in), strnlen(reinterpret_cast<const char *>(in), f.width));
    case kBytes: {
      static const char kHex[] = "0123456789abcdef";
      std::string text = "\\x";
      for (uint16_t i = 0; i < f.width; ++i) text += {kHex[in[i] >> 4], kHex[in[i] & 15]};
      return text;
    }
    case kDate: { int32_t d; std::memcpy(&d, in, 4); return DateText(d); }
    case kTime: { uint32_t t; std::memcpy(&t, in, 4); return TimeText(t); }
    case kTimestamp: { double ts; std::memcpy(&ts, in, 8); return TimestampText(ts); }
    case kBool: { uint16_t b; std::memcpy(&b, in, 2); return b ? "t" : "f"; }
    case kInt: { int32_t v; std::memcpy(&v, in, 4); return std::to_string(v); }
    default: {
      double v;
      std::memcpy(&v, in, 8);
      char text[40];
      // Seventeen significant digits let a double be read back unchanged: 0.1 goes out as
      // 0.10000000000000001. With sign, point and exponent the text stays well under 40
      // characters.
      std::snprintf(text, sizeof text, "%.17g", v);
      return text;
    }
  }
}

// Copies the text in pieces running from i to end. Quoted texts, comments and dollar-quoted bodies
// are taken whole, so a question mark inside them stays. For example a = ? AND b = '?' AND c = ?
// becomes a = $1 AND b = '?' AND c = $2.
std::string PgMarkers(const std::string &text) {
  std::string out;
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    size_t end = i + 1;
    if (c == '\'' || c == '"') {
      while (end < text.size() && text[end] != c) ++end;
      ++end;  // a doubled quote reads as two quoted texts side by side
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      end = text.find('\n', i);
      end = end == std::string::npos ? text.size() : end;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      // The search starts past the opening pair, so that its star cannot also count as part of the
      // closing pair.
      end = text.find("*/", i + 2);
      end = end == std::string::npos ? text.size() : end + 2;
    } else if (c == '$') {
      // A dollar-quoted text: $tag$ ... $tag$.
      size_t close = text.find('$', i + 1);
      // What stands between two dollar signs is a tag if it has only letters, digits and
      // underscores and does not begin with a digit. $$ passes with an empty tag. In $1 + $2 the
      // spaces rule it out, and the dollar sign is then copied alone as an ordinary character.
      bool tag = close != std::string::npos &&
                 std::all_of(text.begin() + long(i) + 1, text.begin() + long(close),
                             [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }) &&
                 !(close > i + 1 && std::isdigit(static_cast<unsigned char>(text[i + 1])));
      if (tag) {
        std::string delimiter = text.substr(i, close - i + 1);
        size_t last = text.find(delimiter, close + 1);
        end = last == std::string::npos ? text.size() : last + delimiter.size();
      }
    } else if (c == '?') {
      out += Marker(n);
      i = end;
      continue;
    }
    // A quote that is never closed leaves end one past the text, so it is brought back before the
    // copy.
    end = std::min(end, text.size());
    out.append(text, i, end - i);
    i = end;
  }
  return out;
}

namespace {

// An answer's rows: the server's texts, kept by the cursor.
class PgAnswerRows : public CopiedRows {
 public:
  explicit PgAnswerRows(std::vector<std::vector<PgValue>> rows) : CopiedRows(rows.size()), rows_(std::move(rows)) {}

  // Keys are row numbers from 0. A row holds its values in the order in which PgAnswer added the
  // fields, so one index walks both.
  bool Read(RowCursor &c, int64_t key, void *record) override {
    if (!Holds(key)) return false;
    const std::vector<PgValue> &row = rows_[size_t(key)];
    for (size_t i = 0; i < c.fields.size(); ++i)
      PgStore(c.fields[i], row[i] ? row[i]->c_str() : nullptr, row[i] ? int(row[i]->size()) : 0, record);
    return true;
  }

 private:
  std::vector<std::vector<PgValue>> rows_;
};

// A table's rows, each named by the values of its primary key (or, for a
// table without one, read-only, by ctid); the cursor's keys are places in
// the key list.
class PgTableRows : public RowStore {
 public:
  // Names are quoted here once, since the statements below paste them in as they are. For ctid,
  // table_.key stays empty, which is how Where knows to add its cast.
  PgTableRows(std::shared_ptr<PgServer> server, PgTable table) : server_(std::move(server)), table_(std::move(table)) {
    for (const std::string &k : table_.key) keyColumns_.push_back(QuoteName(k));
    if (keyColumns_.empty()) keyColumns_.push_back("ctid");
  }

  // Fetches the key values and not the rows, and hands out their places 0, 1, 2 and so on as
  // cursor keys. orderBy goes into the SQL as written; when it is empty the rows come in key
  // order.
  std::vector<int64_t> Keys(RowCursor &, const std::string &orderBy) override {
    std::string list = PgRowsJoined(keyColumns_, ", ");
    PgResult r = server_->Exec("SELECT " + list + " FROM " + table_.Quoted() + " ORDER BY " +
                               (orderBy.empty() ? list : orderBy));
    // Numbering starts again at 0, so a key handed out by an earlier call may name another row
    // afterwards.
    keys_.clear();
    std::vector<int64_t> keys;
    for (int i = 0; i < pq::PQntuples(r.get()); ++i) {
      keys.push_back(int64_t(keys_.size()));
      keys_.push_back(Row(r.get(), i));
    }
    return keys;
  }

  // Asks the server for the row at each call, so nothing read earlier is reused. False means that
  // the row no longer exists; a key outside the list fails in Where instead.
  bool Read(RowCursor &c, int64_t key, void *record) override {
    std::vector<PgValue> parameters;
    std::string where = Where(key, parameters);
    std::vector<std::string> columns;
    for (const RowField &f : c.fields) columns.push_back(QuoteName(f.name));
    PgResult r = server_->Exec("SELECT " + PgRowsJoined(columns, ", ") + " FROM " + table_.Quoted() + " WHERE " + where,
                               parameters);
    if (pq::PQntuples(r.get()) == 0) return false;
    for (size_t i = 0; i < c.fields.size(); ++i) {
      bool null = pq::PQgetisnull(r.get(), 0, int(i));
      PgStore(c.fields[i], null ? nullptr : pq::PQgetvalue(r.get(), 0, int(i)), pq::PQgetlength(r.get(), 0, int(i)), record);
    }
    return true;
  }

  // Blank fields are left out, so that the server's defaults fill them.
  int64_t Insert(RowCursor &c, const void *record) override {
    // RETURNING brings back the key even when a server default made it, and the new row is added
    // at the end of keys_: with 5 keys in the list it becomes key 5. When no field has a value
    // DEFAULT VALUES is used, since an empty column list is not valid SQL.
    std::vector<std::string> columns, markers;
    std::vector<PgValue> parameters;
    size_t n = 0;
    for (const RowField &f : c.fields) {
      PgValue v = PgText(f, record);
      if (!v) continue;
      columns.push_back(QuoteName(f.name));
      markers.push_back(Marker(n));
      parameters.push_back(std::move(v));
    }
    std::string text = "INSERT INTO " + table_.Quoted() +
                       (columns.empty() ? " DEFAULT VALUES"
                                        : " (" + PgRowsJoined(columns, ", ") + ") VALUES (" + PgRowsJoined(markers, ", ") + ")") +
                       " RETURNING " + PgRowsJoined(keyColumns_, ", ");
    PgResult r = server_->Exec(text, parameters);
    keys_.push_back(Row(r.get(), 0));
    return int64_t(keys_.size()) - 1;
  }

  // The parameters share one numbering: new values, then the key, then the checked fields. Two
  // changed fields, a one-column key and one checked field take $1 and $2, $3, and $4. changed
  // must name at least one field, as SET cannot be empty.
  bool Update(RowCursor &c, int64_t key, const void *record, const std::vector<size_t> &changed,
              const std::vector<size_t> &checked) override {
    std::vector<std::string> set;
    std::vector<PgValue> parameters;
    size_t n = 0;
    for (size_t i : changed) {
      set.push_back(QuoteName(c.fields[i].name) + " = " + Marker(n));
      parameters.push_back(PgText(c.fields[i], record));
    }
    std::string where = Where(key, parameters);
    // The values last read must still be in the row, or the condition matches nothing and nothing
    // is written. IS NOT DISTINCT FROM lets a null match a null, which = would not.
    for (size_t i : checked) {
      where += " AND " + QuoteName(c.fields[i].name) + " IS NOT DISTINCT FROM $" + std::to_string(parameters.size() + 1);
      parameters.push_back(PgText(c.fields[i], c.readImage.data()));
    }
    PgResult r = server_->Exec("UPDATE " + table_.Quoted() + " SET " + PgRowsJoined(set, ", ") + " WHERE " + where +
                                   " RETURNING " + PgRowsJoined(keyColumns_, ", "),
                               parameters);
    // No row came back: it is gone, or a checked field differs from what was read.
    if (pq::PQntuples(r.get()) == 0) return false;
    keys_[size_t(key)] = Row(r.get(), 0);  // the key itself may have been changed
    return true;
  }

  // The entry stays in keys_, so the other keys keep their places. PQcmdTuples gives the number of
  // rows as text, and "0" means that there was none to delete.
  bool Delete(RowCursor &, int64_t key) override {
    std::vector<PgValue> parameters;
    std::string where = Where(key, parameters);
    PgResult r = server_->Exec("DELETE FROM " + table_.Quoted() + " WHERE " + where, parameters);
    return std::strcmp(pq::PQcmdTuples(r.get()), "0") != 0;
  }

 private:
  std::vector<PgValue> Row(const PGresult *r, int row) const {
    std::vector<PgValue> values;
    for (int i = 0; i < pq::PQnfields(r); ++i)
      values.push_back(pq::PQgetisnull(r, row, i) ? PgValue() : PgValue(pq::PQgetvalue(r, row, i)));
    return values;
  }

  // The condition naming the key's row; its values appended to the parameters.
  std::string Where(int64_t key, std::vector<PgValue> &parameters) const {
    if (key < 0 || size_t(key) >= keys_.size()) Fail(kEngRecordGone);
    std::vector<std::string> parts;
    // The marker's number is the size of the list after the push, so the condition continues after
    // the parameters already there, as Update needs. A ctid is sent as text and cast back to tid.
    for (size_t i = 0; i < keyColumns_.size(); ++i) {
      parameters.push_back(keys_[size_t(key)][i]);
      parts.push_back(keyColumns_[i] + " = $" + std::to_string(parameters.size()) + (table_.key.empty() ? "::tid" : ""));
    }
    return PgRowsJoined(parts, " AND ");
  }

  std::shared_ptr<PgServer> server_;
  PgTable table_;
  std::vector<std::string> keyColumns_;
  std::vector<std::vector<PgValue>> keys_;
};

class PgStatement : public ServerStatement {
 public:
  // server_ must stay declared before name_ and text_. Members are initialised in that order, and
  // name_ is obtained through server_ once the argument has been moved into it.
  PgStatement(std::shared_ptr<PgServer> server, const std::string &text)
      : server_(std::move(server)), name_(server_->NewStatementName()), text_(PgMarkers(text)) {
    server_->PrepareNamed(name_, text_);
  }

  ~PgStatement() override {
    // Exec throws on failure, and an exception that left a destructor would end the program.
    try {
      server_->Exec("DEALLOCATE " + QuoteName(name_));
    } catch (...) {
      // Inside a failed transaction the server refuses; the name goes with the connection.
    }
  }

  // Replaces the values of the previous run; their order is that of the question marks in the
  // text. A kind without a case of its own is sent as NULL.
  void Bind(std::vector<SqlParameter> parameters) override {
    parameters_.clear();
    for (const SqlParameter &p : parameters) {
      char text[40];
      switch (p.kind) {
        case SQLITE_INTEGER: parameters_.push_back(std::to_string(p.integer)); break;
        case SQLITE_FLOAT:
          std::snprintf(text, sizeof text, "%.17g", p.real);
          parameters_.push_back(std::string(text));
          break;
        case SQLITE_TEXT: parameters_.push_back(p.text); break;
        default: parameters_.push_back(std::nullopt);
      }
    }
  }

  std::unique_ptr<RowCursor> Execute(uint32_t answerMode) override {
    PgResult r = server_->ExecPrepared(name_, text_, parameters_);
    // A statement that yields no rows, such as an UPDATE without RETURNING, leaves here, before
    // the answer mode is looked at.
    if (pq::PQresultStatus(r.get()) != PGRES_TUPLES_OK) return nullptr;
    // Server answers are copies of the rows.
    if (answerMode == 1) Fail(kEngLiveAnswerImpossible);
    return PgAnswer(r.get(), server_->database);
  }

  std::string Origin(const std::string &column) override { return server_->Origin(name_, column); }

 private:
  std::shared_ptr<PgServer> server_;
  std::string name_, text_;
  std::vector<PgValue> parameters_;
};

}  // namespace

// Copies the names, types and values, so the caller keeps ownership of the result and may free it
// afterwards. The cursor is read-only, as its rows are no longer tied to a table.
std::unique_ptr<RowCursor> PgAnswer(const PGresult *result, ENGHandle database) {
  auto c = std::make_unique<RowCursor>();
  c->database = database;
  c->answer = true;
  c->readOnly = true;
  c->tableName = "answer";
  c->driverType = "PGSQL";
  int columns = pq::PQnfields(result), rows = pq::PQntuples(result);
  std::vector<std::vector<PgValue>> values(static_cast<size_t>(rows));
  for (int i = 0; i < columns; ++i) {
    RowField f = PgField(pq::PQfname(result, i), pq::PQftype(result, i), pq::PQfmod(result, i));
    // A text column without a declared width is as wide as its longest value.
    if (f.type == kString && pq::PQfmod(result, i) < 0) {
      // Starts at 1, so that a column of nulls or empty texts still has a width. A uuid column,
      // held as a string, gets 36 here instead of the 255 from PgField.
      int longest = 1;
      for (int r = 0; r < rows; ++r) longest = std::max(longest, pq::PQgetlength(result, r, i));
      f.width = uint16_t(std::min(longest, kPgRowsLongestString));
    }
    c->fields.push_back(f);
  }
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < columns; ++i)
      values[size_t(r)].push_back(pq::PQgetisnull(result, r, i) ? PgValue() : PgValue(pq::PQgetvalue(result, r, i)));
  // Fields and store are in place before LayOut and TakeKeyset are called, the order that
  // OpenTable keeps too.
  c->store = std::make_shared<PgAnswerRows>(std::move(values));
  LayOut(*c);
  TakeKeyset(*c);
  return c;
}

// The store gets its own copy of the table's description, so ForgetTable does not disturb a cursor
// that is already open.
std::shared_ptr<RowStore> PgRows(std::shared_ptr<PgServer> server, const PgTable &table) {
  return std::make_shared<PgTableRows>(std::move(server), table);
}

// The statement shares ownership of the server, because its destructor still needs the connection
// for DEALLOCATE.
std::unique_ptr<ServerStatement> PgServer::Prepare(const std::string &text) {
  return std::make_unique<PgStatement>(shared_from_this(), text);
}
