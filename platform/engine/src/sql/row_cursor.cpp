// Row cursors: the keyset, moves, reads by rowid, and writes by rowid with
// the update modes' checks of the values read, all in bound parameters.
#include "platform/engine/src/sql/row_cursor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/engine/include/corda/properties.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/dates.h"
#include "platform/engine/src/engine_state.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

using namespace logical;
// Moves over a list of row keys and reads or writes the row under the cursor as one fixed-size
// record. TakeKeyset fills c.rows from the store, RowFetch moves c.position along it, and ReadRow
// brings that row into c.readImage, which RowModify later uses as the old values. The SQL is left
// to the RowStore in c.store: SqliteStore works by rowid, while CopiedRows refuses writes. LayOut
// must have set the field offsets before a record is touched. A bookmark is the 8-byte key itself.
constexpr uint16_t kRowCursorBookmarkSize = 8;

}  // namespace

// The field's value in the record as a parameter of q.
void BindField(SqlQuery &q, int i, const RowField &f, const void *record) {
  // The null flag decides alone; whatever bytes the value's place holds are ignored.
  if (IsNull(f, record)) return q.BindNull(i);
  const uint8_t *in = At(f, record);
  switch (f.type) {
    // The width bounds the scan, so a string that fills its field is read correctly even without a
    // terminator.
    case kString: return q.Bind(i, std::string(reinterpret_cast<const char *>(in), strnlen(reinterpret_cast<const char *>(in), f.width)));
    case kBytes: sqlite::sqlite3_bind_blob(q.get(), i, in, f.width, SQLITE_TRANSIENT); return;
    case kDate: { int32_t d; std::memcpy(&d, in, 4); return q.Bind(i, DateText(d)); }
    case kTime: { uint32_t t; std::memcpy(&t, in, 4); return q.Bind(i, TimeText(t)); }
    case kTimestamp: { double ts; std::memcpy(&ts, in, 8); return q.Bind(i, TimestampText(ts)); }
    case kBool: { uint16_t b; std::memcpy(&b, in, 2); return q.Bind(i, int64_t(b != 0)); }
    case kInt: { int32_t v; std::memcpy(&v, in, 4); return q.Bind(i, int64_t(v)); }
    default: { double v; std::memcpy(&v, in, 8); return q.Bind(i, v); }
  }
}

std::string DateText(int32_t date) {
  int m, d, y;
  if (!DecodeDate(date, m, d, y)) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

// Text after the third number is ignored, so the date part of "2024-03-05 10:00:00" is read
// without cutting the text first. StoreTemporal relies on this for timestamps.
bool ParseDate(const char *text, int32_t &date) {
  int y, m, d;
  return text && std::sscanf(text, "%d-%d-%d", &y, &m, &d) == 3 && EncodeDate(m, d, y, date);
}

std::string TimeText(uint32_t ms) {
  char text[16];
  // For example, 3723004 ms gives 01:02:03.004.
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return text;
}

bool ParseTime(const char *text, uint32_t &ms) {
  unsigned h = 0, m = 0;
  double s = 0;
  // Two numbers are enough, with the seconds staying 0: "12:30" gives 45000000 ms. ms is left
  // unchanged on failure.
  if (!text || std::sscanf(text, "%u:%u:%lf", &h, &m, &s) < 2 || h > 23 || m > 59 || s < 0 || s >= 60) return false;
  ms = h * 3600000 + m * 60000 + uint32_t(std::lround(s * 1000));
  return true;
}

std::string TimestampText(double ts) {
  // Rounding down, not towards zero, keeps the time of day positive before day 0: a ts of -1 is
  // day -1 with 86399999 ms, that is 23:59:59.999.
  double days = std::floor(ts / kMsPerDay);
  return DateText(int32_t(days)) + " " + TimeText(uint32_t(ts - days * kMsPerDay));
}

// Writes the value into out and tells whether the text could be read; a null text counts as
// unreadable. Store turns a false result into a NULL field.
bool StoreTemporal(const RowField &f, const char *text, uint8_t *out) {
  int32_t date = 0;
  uint32_t ms = 0;
  bool read = false;
  if (f.type == kTime) {
    read = ParseTime(text, ms);
    std::memcpy(out, &ms, 4);
    return read;
  }
  read = ParseDate(text, date);
  if (f.type == kDate) {
    std::memcpy(out, &date, 4);
    return read;
  }
  const char *space = text ? std::strchr(text, ' ') : nullptr;
  // The result is not checked: a time part that is missing or unreadable leaves ms at 0, so the
  // value is midnight of its date.
  if (space) ParseTime(space + 1, ms);
  double ts = double(date) * kMsPerDay + ms;
  std::memcpy(out, &ts, 8);
  return read;
}

uint8_t *At(const RowField &f, void *record) { return static_cast<uint8_t *>(record) + f.offset; }
const uint8_t *At(const RowField &f, const void *record) { return static_cast<const uint8_t *>(record) + f.offset; }
bool IsNull(const RowField &f, const void *record) { return static_cast<const uint8_t *>(record)[f.nullOffset] != 0; }

namespace {

// Column col of a row into the field's place in the record.
void Store(const RowField &f, sqlite3_stmt *s, int col, void *record) {
  uint8_t *out = At(f, record);
  // Zeroing first ends strings that are shorter than their field and pads short binary values. It
  // also gives equal values equal bytes, which RowModify needs because it compares records with
  // memcmp.
  std::memset(out, 0, f.length);
  bool null = sqlite::sqlite3_column_type(s, col) == SQLITE_NULL;
  const char *text = null ? nullptr : reinterpret_cast<const char *>(sqlite::sqlite3_column_text(s, col));
  switch (f.type) {
    case kString: {
      std::string ansi;
      // A character that cannot be turned into ANSI and back stops the read. Were it replaced
      // silently, a later write of the field could store the replacement.
      if (text && !ExactAnsi(std::string_view(text, size_t(sqlite::sqlite3_column_bytes(s, col))), ansi))
        FailWith(kEngValueOutOfRange, kContextField, f.name, "A character has no ANSI form.");
      // Text longer than the field is cut to its width. The field is one byte longer than that, so
      // the zero at the end survives.
      std::memcpy(out, ansi.data(), std::min<size_t>(ansi.size(), f.width));
      break;
    }
    case kBytes: {
      const void *bytes = null ? nullptr : sqlite::sqlite3_column_blob(s, col);
      if (bytes) std::memcpy(out, bytes, std::min<size_t>(size_t(sqlite::sqlite3_column_bytes(s, col)), f.width));
      break;
    }
    case kBlob:  // the value is read when the field is opened
      break;
    case kDate: case kTime: case kTimestamp:
      null = null || !StoreTemporal(f, text, out);
      break;
    case kBool: {
      uint16_t v = null ? 0 : sqlite::sqlite3_column_int(s, col) != 0;
      std::memcpy(out, &v, 2);
      break;
    }
    case kInt: {
      int64_t v = null ? 0 : sqlite::sqlite3_column_int64(s, col);
      // SQLite integers have 64 bits, the record's field 32; a larger value fails instead of being
      // cut.
      if (v < INT32_MIN || v > INT32_MAX)
        FailWith(kEngValueOutOfRange, kContextField, f.name, "The value " + std::to_string(v) + " does not fit the field.");
      int32_t i = int32_t(v);
      std::memcpy(out, &i, 4);
      break;
    }
    default: {
      double v = null ? 0 : sqlite::sqlite3_column_double(s, col);
      std::memcpy(out, &v, 8);
    }
  }
  static_cast<uint8_t *>(record)[f.nullOffset] = null;
}


// Lists the columns in the order of c.fields. Read and Insert depend on this, since they pair
// column or marker i with field i.
std::string ColumnList(const RowCursor &c) {
  std::string list;
  for (const RowField &f : c.fields) list += (list.empty() ? "" : ", ") + QuoteName(f.name);
  return list;
}

// Holds no state of its own: connection, source and fields come from the cursor passed in. That is
// why SqliteRows can hand the same object to every caller.
class SqliteStore : public RowStore {
 public:
  std::vector<int64_t> Keys(RowCursor &c, const std::string &orderBy) override {
    SqlQuery q(*c.connection, "SELECT rowid FROM " + c.source + (orderBy.empty() ? "" : " ORDER BY " + orderBy));
    std::vector<int64_t> keys;
    while (q.Step()) keys.push_back(sqlite::sqlite3_column_int64(q.get(), 0));
    return keys;
  }

  // Returns false when no row has the key any more, which ReadRow reports as a lost record.
  bool Read(RowCursor &c, int64_t key, void *record) override {
    SqlQuery q(*c.connection, "SELECT " + ColumnList(c) + " FROM " + c.source + " WHERE rowid = ?");
    q.Bind(1, key);
    if (!q.Step()) return false;
    for (size_t i = 0; i < c.fields.size(); ++i) Store(c.fields[i], q.get(), int(i), record);
    return true;
  }

  int64_t Insert(RowCursor &c, const void *record) override {
    std::string marks;
    for (size_t i = 0; i < c.fields.size(); ++i) marks += i ? ", ?" : "?";
    SqlQuery q(*c.connection, "INSERT INTO " + c.source + " (" + ColumnList(c) + ") VALUES (" + marks + ")");
    for (size_t i = 0; i < c.fields.size(); ++i) {
      // A BLOB's value is not in the record, so it comes from the cursor's open BLOBs; one that
      // was never written goes in as NULL.
      if (c.fields[i].type == kBlob) BindRowBlob(q, int(i + 1), c, i);
      else BindField(q, int(i + 1), c.fields[i], record);
    }
    q.Step();
    // SQLite keeps this number per connection, so it has to be read before anything else inserts
    // through the same connection.
    return sqlite::sqlite3_last_insert_rowid(c.connection->db);
  }

  // Writes the changed fields if the row still holds the checked ones as they were read. With a
  // changed and b checked the text is UPDATE t SET "a" = ? WHERE rowid = ? AND "b" IS ?, quoted as
  // QuoteName does it. The list of changed fields must not be empty, or SET would have nothing
  // after it.
  bool Update(RowCursor &c, int64_t key, const void *record, const std::vector<size_t> &changed,
              const std::vector<size_t> &checked) override {
    std::string set, check;
    for (size_t i : changed) set += (set.empty() ? "" : ", ") + QuoteName(c.fields[i].name) + " = ?";
    // IS matches NULL with NULL, whereas = would never be true for a field that was read as NULL.
    for (size_t i : checked) check += " AND " + QuoteName(c.fields[i].name) + " IS ?";
    SqlQuery q(*c.connection, "UPDATE " + c.source + " SET " + set + " WHERE rowid = ?" + check);
    // Parameters are numbered by their place in the text, so the binding order must stay: new
    // values, key, then checked values.
    int n = 1;
    for (size_t i : changed) {
      if (c.fields[i].type == kBlob) BindRowBlob(q, n++, c, i);
      else BindField(q, n++, c.fields[i], record);
    }
    q.Bind(n++, key);
    // The checks take the values as last read, not those of the caller's new record.
    for (size_t i : checked) BindField(q, n++, c.fields[i], c.readImage.data());
    q.Step();
    // No row changed means that the key is gone or a checked field differs; RowModify chooses the
    // error.
    return sqlite::sqlite3_changes(c.connection->db) != 0;
  }

  bool Delete(RowCursor &c, int64_t key) override {
    SqlQuery q(*c.connection, "DELETE FROM " + c.source + " WHERE rowid = ?");
    q.Bind(1, key);
    q.Step();
    return sqlite::sqlite3_changes(c.connection->db) != 0;
  }
};

// Reads the row at c.position, which must lie inside c.rows. The row goes into a separate image
// first, so a failed read leaves both c.readImage and the caller's record as they were.
void ReadRow(RowCursor &c, void *record, EngineRecordProperties *properties) {
  std::vector<uint8_t> image(c.recordSize, 0);
  if (!c.store->Read(c, c.rows[size_t(c.position)], image.data())) {
    c.onRow = false;
    Fail(kEngRecordGone);
  }
  c.readImage = std::move(image);
  c.onRow = true;
  if (record) std::memcpy(record, c.readImage.data(), c.recordSize);
  if (properties)
    *properties = EngineRecordProperties{uint32_t(c.position + 1), uint32_t(c.rows[size_t(c.position)]), 0, {0, 0}, 0};
}

const RowField &FieldNumber(const RowCursor &c, int16_t n) {
  if (n < 1 || size_t(n) > c.fields.size()) FailWith(kEngBadField, kContextField, std::to_string(n));
  return c.fields[size_t(n - 1)];
}

void Writable(const RowCursor &c) {
  if (c.readOnly) Fail(kEngTableReadOnly);
}

void RequireRow(const RowCursor &c) {
  if (!c.onRow) Fail(kEngRecordGone);
}

}  // namespace

// The keys are simply the places 0 to count_ - 1, and the requested order is ignored: the rows
// keep the order in which they were copied.
std::vector<int64_t> CopiedRows::Keys(RowCursor &, const std::string &) {
  std::vector<int64_t> keys(count_);
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = int64_t(i);
  return keys;
}

int64_t CopiedRows::Insert(RowCursor &, const void *) { Fail(kEngTableReadOnly); }

bool CopiedRows::Update(RowCursor &, int64_t, const void *, const std::vector<size_t> &,
                        const std::vector<size_t> &) {
  Fail(kEngTableReadOnly);
}

bool CopiedRows::Delete(RowCursor &, int64_t) { Fail(kEngTableReadOnly); }

std::shared_ptr<RowStore> SqliteRows() {
  static const std::shared_ptr<RowStore> store = std::make_shared<SqliteStore>();
  return store;
}

// Converts to ANSI and back and compares, which finds any character the code page replaced or
// dropped. ansi is filled even when the result is false.
bool ExactAnsi(std::string_view utf8, std::string &ansi) {
  ansi = Utf8ToAnsi(utf8);
  return AnsiToUtf8(ansi) == utf8;
}

std::string SourceAnsi(std::string_view utf8, const std::string &what) {
  std::string ansi;
  if (!ExactAnsi(utf8, ansi))
    FailWith(kEngValueOutOfRange, kContextField, what, "A character of the data source has no ANSI form.");
  return ansi;
}

// Lays out a cursor of one field, so that a parameter gets the same length rules as a record's
// field. The value then starts at offset 0 and its null flag follows directly.
RowField ParameterField(const EngineProcedureParameter &d) {
  RowCursor layout;
  RowField f;
  f.type = d.type;
  // A known valueLength includes the terminator, so 21 gives a width of 20. NextParameter calls
  // this while valueLength is still 0, and then the declared length is the width.
  f.width = d.type == kString ? uint16_t(d.valueLength ? d.valueLength - 1 : d.length) : 255;
  layout.fields = {f};
  LayOut(layout);
  return layout.fields[0];
}

// Describes one parameter and moves offset past it. A string of width 20 at offset 0 takes 21
// bytes, its 4-byte null indicator sits at 21, and the next parameter starts at 25. A result has
// number 0 and does not advance the count.
EngineProcedureParameter NextParameter(const std::string &name, uint32_t kind, const RowField &field, uint16_t &number,
                                       uint16_t &offset) {
  EngineProcedureParameter d{};
  d.number = kind == kResult ? 0 : ++number;
  CopyText(d.name, name, sizeof d.name);
  d.kind = kind;
  d.type = field.type;
  d.length = field.type == kString ? field.width : 0;
  // Type and length must be set before this line, because ParameterField works from them.
  d.valueLength = ParameterField(d).length;
  d.valueOffset = offset;
  d.nullOffset = uint16_t(offset + d.valueLength);
  offset = uint16_t(d.nullOffset + 4);
  return d;
}

std::vector<uint8_t> ParameterRecord(const EngineProcedureParameter &d, const uint8_t *values) {
  RowField f = ParameterField(d);
  std::vector<uint8_t> record(f.nullOffset + 1u, 0);
  int32_t indicator;
  // Copied, not read through a pointer, because the offset need not be a multiple of 4. An
  // indicator of -1 means NULL; with other numbers the value is taken.
  std::memcpy(&indicator, values + d.nullOffset, 4);
  if (indicator == -1) record[f.nullOffset] = 1;
  else std::memcpy(record.data(), values + d.valueOffset, f.length);
  return record;
}

void ReturnParameter(const EngineProcedureParameter &d, const std::vector<uint8_t> &record, uint8_t *values) {
  RowField f = ParameterField(d);
  std::memcpy(values + d.valueOffset, record.data(), f.length);
  int32_t indicator = record[f.nullOffset] ? -1 : 1;
  std::memcpy(values + d.nullOffset, &indicator, 4);
}

// Places the values one after another without padding, then one null byte per field. A string of
// width 20 and an integer get offsets 0 and 21, null bytes at 25 and 26, and a record of 27 bytes.
// Fields can therefore be unaligned, which is why they are accessed with memcpy.
void LayOut(RowCursor &c) {
  uint16_t offset = 0;
  for (RowField &f : c.fields) {
    switch (f.type) {
      case kString: f.length = uint16_t(f.width + 1); break;
      case kBytes: f.length = f.width; break;
      // A BLOB takes no room for its value but still gets a null byte.
      case kBlob: f.length = 0; break;
      case kBool: f.length = 2; break;
      case kDate: case kInt: case kTime: f.length = 4; break;
      default: f.length = 8;
    }
    f.offset = offset;
    offset = uint16_t(offset + f.length);
  }
  for (RowField &f : c.fields) f.nullOffset = offset++;
  c.recordSize = offset;
}

RowField FieldOfDeclaredType(const std::string &name, const std::string &declared) {
  std::string t = UpperAscii(declared);
  RowField f;
  f.name = name;
  auto has = [&](const char *part) { return t.find(part) != std::string::npos; };
  size_t open = t.find('(');
  // VARCHAR(40) gives 40 and DECIMAL(10,2) gives 10; only the character types below use it.
  int size = open == std::string::npos ? 0 : std::atoi(t.c_str() + open + 1);
  // The tests look for parts of the name, so longer names come first: TIMESTAMP contains TIME,
  // DATETIME contains DATE, and BIGINT contains INT.
  if (has("TIMESTAMP") || has("DATETIME")) f.type = kTimestamp;
  else if (has("DATE")) f.type = kDate;
  else if (has("TIME")) f.type = kTime;
  else if (has("BOOL")) f.type = kBool;
  else if (has("BIGINT") || has("INT8")) f.type = kDouble;  // beyond 32 bits: exact up to 2^53
  else if (has("INT")) f.type = kInt;
  else if (has("CHAR") || has("CLOB") || has("TEXT")) f.type = kString, f.width = uint16_t(size > 0 && size < 4096 ? size : 255);
  else if (has("BLOB")) f.type = kBytes, f.width = 255;
  else if (t.empty()) f.type = kString, f.width = 255;
  else f.type = kDouble;
  return f;
}

std::vector<RowField> TableFields(SqlConnection &connection, const std::string &schema, const std::string &table) {
  SqlQuery q(connection, "SELECT name, type FROM pragma_table_info(?, ?)");
  q.Bind(1, table);
  q.Bind(2, schema);
  std::vector<RowField> fields;
  while (q.Step())
    fields.push_back(FieldOfDeclaredType(SourceAnsi(reinterpret_cast<const char *>(sqlite::sqlite3_column_text(q.get(), 0)), table),
                                         reinterpret_cast<const char *>(sqlite::sqlite3_column_text(q.get(), 1))));
  return fields;
}

// Reads the keys once and stops before the first row. Rows that others add later do not appear
// until the keyset is taken again.
void TakeKeyset(RowCursor &c, const std::string &orderBy) {
  c.rows = c.store->Keys(c, orderBy);
  RowMoveTo(c, false);
}

bool IsRowCursor(ENGHandle handle) { return Engine().handles.Holds(handle, HandleKind::RowCursor); }

RowCursor &RowCursorOf(ENGHandle handle) {
  CurrentSession();
  return Engine().handles.As<RowCursor>(handle);
}

// The place before the first row is -1, the one after the last is the row count. Neither has a
// current row.
void RowMoveTo(RowCursor &c, bool end) {
  c.position = end ? long(c.rows.size()) : -1;
  c.onRow = c.between = false;
}

// After a delete at place 2 the following row has moved into place 2, so a step of 1 must stay
// there: 2 + 1 - 1. A step of -1 goes to place 1 as usual.
void RowFetch(RowCursor &c, long distance, void *record, EngineRecordProperties *properties) {
  long n = long(c.rows.size());
  // Where a row was deleted the cursor sits just before the row that followed it.
  long target = c.between && distance > 0 ? c.position + distance - 1 : c.position + distance;
  c.between = false;
  // The cursor is parked before the failure is raised, so a step the other way next reaches the
  // first or last row.
  if (target < 0) {
    RowMoveTo(c, false);
    Fail(kEngBeginOfCursor);
  }
  if (target >= n) {
    RowMoveTo(c, true);
    Fail(kEngEndOfCursor);
  }
  // Set before the read: if the row has vanished, the cursor still stands at its place and the
  // next step goes past it.
  c.position = target;
  ReadRow(c, record, properties);
}

void RowFetchCurrent(RowCursor &c, void *record, EngineRecordProperties *properties) {
  if (c.position < 0) Fail(kEngBeginOfCursor);
  // When the last row was deleted, the position equals the row count just as it does at the end;
  // between tells the two apart.
  if (c.position >= long(c.rows.size())) Fail(c.between ? kEngRecordGone : kEngEndOfCursor);
  RequireRow(c);
  // Reads from the store again, so changes made since the last read show up and become the new old
  // values.
  ReadRow(c, record, properties);
}

void RowProperties(RowCursor &c, EngineCursorProperties &p) {
  std::memset(&p, 0, sizeof p);
  CopyText(p.tableName, c.tableName, sizeof p.tableName);
  CopyText(p.driverType, c.driverType, sizeof p.driverType);
  p.fields = uint16_t(c.fields.size());
  p.recordSize = c.recordSize;
  p.bookmarkSize = kRowCursorBookmarkSize;
  p.openMode = c.readOnly;
  p.numbering = 1;
  p.answerNotLive = c.answer && !c.live;
  p.translationMode = 2;
  p.codePage = 1252;
  p.rights = 31;
  p.queryAnswer = c.answer;
  p.indexes = uint16_t(c.indexes.size());
}

void AddIndex(RowCursor &c, const ServerIndex &index) {
  EngineIndexDescription d{};
  CopyText(d.indexName, index.name, sizeof d.indexName);
  d.primary = index.primary;
  // A primary index counts as unique even if its unique flag is not set.
  d.unique = index.unique || index.primary;
  d.maintained = 1;  // the server keeps its indexes
  d.orderNumber = uint16_t(c.indexes.size() + 1);
  // Key columns beyond the room in the description are left out.
  for (size_t k = 0; k < index.columns.size() && k < sizeof d.keyFields / sizeof d.keyFields[0]; ++k) {
    auto field = std::find_if(c.fields.begin(), c.fields.end(), [&](const RowField &f) { return f.name == index.columns[k]; });
    if (field == c.fields.end()) {
      // A key part that is no field of the cursor makes the whole index an expression, and the
      // count of key fields goes back to 0.
      d.expression = 1, d.keyFieldCount = 0;
      break;
    }
    d.keyFields[d.keyFieldCount] = uint16_t(field - c.fields.begin() + 1);
    // Where the list of directions is shorter than that of the columns, the rest count as
    // ascending.
    d.fieldDescending[d.keyFieldCount++] = k < index.descending.size() && index.descending[k];
  }
  c.indexes.push_back(d);
}

void RowIndexDescription(RowCursor &c, uint16_t n, EngineIndexDescription *description) {
  Require(description);
  if (n == 0 || n > c.indexes.size()) FailWith(kEngIndexNotFound, kContextIndex, std::to_string(n));
  *description = c.indexes[n - 1u];
}

// The caller provides room for as many descriptors as the cursor has fields.
void RowDescriptors(RowCursor &c, EngineFieldDescriptor *descriptors) {
  Require(descriptors);
  for (size_t i = 0; i < c.fields.size(); ++i) {
    const RowField &f = c.fields[i];
    EngineFieldDescriptor d{};
    d.number = uint16_t(i + 1);
    CopyText(d.name, f.name, sizeof d.name);
    d.type = f.type;
    d.subtype = f.subtype;
    d.units1 = int16_t(f.type == kString || f.type == kBytes ? f.width : 0);
    d.offset = f.offset;
    d.length = f.length;
    d.nullOffset = f.nullOffset;
    descriptors[i] = d;
  }
}

// A fresh record has all its fields NULL until RowPutField gives them values.
void RowInitialise(RowCursor &c, void *record) {
  Require(record);
  std::memset(record, 0, c.recordSize);
  for (const RowField &f : c.fields) static_cast<uint8_t *>(record)[f.nullOffset] = 1;
}

// Rows of SQL tables and answers carry no validity checks of their own: the
// server judges a value when the row is written.
void RowCheckField(RowCursor &c, int16_t field) { FieldNumber(c, field); }

void RowGetField(RowCursor &c, int16_t field, const void *record, void *dest, uint16_t *blank) {
  Require(record);
  const RowField &f = FieldNumber(c, field);
  bool null = IsNull(f, record);
  if (blank) *blank = null;
  // Copies the field's full length, which for a string is its width plus 1. With no dest the
  // caller learns only whether the field is blank.
  if (dest) std::memcpy(dest, At(f, record), f.length);
}

void RowPutField(RowCursor &c, int16_t field, void *record, const void *source) {
  Require(record);
  const RowField &f = FieldNumber(c, field);
  uint8_t *out = At(f, record);
  // Clears what a longer old string left behind; otherwise RowModify would see a difference in the
  // bytes after the terminator.
  std::memset(out, 0, f.length);
  static_cast<uint8_t *>(record)[f.nullOffset] = source == nullptr;
  if (!source) return;
  if (f.type == kString)
    std::memcpy(out, source, strnlen(static_cast<const char *>(source), f.width));
  else
    std::memcpy(out, source, f.length);
}

void RowAppend(RowCursor &c, const void *record) {
  Writable(c);
  Require(record);
  if (c.checkWrite) {
    std::vector<size_t> all;
    for (size_t i = 0; i < c.fields.size(); ++i)
      if (c.fields[i].type != kBlob) all.push_back(i);
    c.checkWrite(c, nullptr, record, all);
  }
  // The new key goes to the end of the keyset whatever the order. If the insert fails, the keyset
  // stays as it was.
  c.rows.push_back(c.store->Insert(c, record));
  c.position = long(c.rows.size()) - 1;
  c.between = false;
  c.blobs.clear();  // written with the row, as a table cursor's are
  // Reads the row back, so that the image holds what the store kept and not what was sent.
  ReadRow(c, nullptr, nullptr);
}

void RowModify(RowCursor &c, const void *record) {
  Writable(c);
  Require(record);
  RequireRow(c);
  // Update mode 0 checks the key alone, 1 every field read, 2 the fields
  // changed. Only changed fields are written, so that a change another user
  // made to a field this one left alone stays.
  // A BLOB field changes when a value was written to it; its value is not
  // in the record, so it is not among the checked fields, and the
  // condition of a constrained answer sees its stored value.
  std::vector<size_t> changed, checked, changedInRecord;
  for (size_t i = 0; i < c.fields.size(); ++i) {
    const RowField &f = c.fields[i];
    if (f.type == kBlob) {
      // Written, or blanked in the record.
      if (RowBlobWritten(c, i) || (IsNull(f, record) && !IsNull(f, c.readImage.data()))) changed.push_back(i);
      continue;
    }
    // The null flag is compared as well, since a zero and a NULL can have the same value bytes.
    bool differs = std::memcmp(At(f, record), At(f, c.readImage.data()), f.length) != 0 ||
                   IsNull(f, record) != IsNull(f, c.readImage.data());
    if (differs) changed.push_back(i), changedInRecord.push_back(i);
    if (c.updateMode == 1 || (c.updateMode == 2 && differs)) checked.push_back(i);
  }
  // The check gets the key and only the fields that differ in the record; a change to BLOBs alone
  // does not call it.
  if (!changedInRecord.empty() && c.checkWrite) c.checkWrite(c, &c.rows[size_t(c.position)], record, changedInRecord);
  // Without changes no statement runs. With nothing checked, a failed update can only mean that
  // the row is gone.
  if (!changed.empty() && !c.store->Update(c, c.rows[size_t(c.position)], record, changed, checked))
    Fail(checked.empty() ? kEngRecordGone : kEngRecordChangedByAnother);
  c.blobs.clear();  // written with the row, as a table cursor's are
  ReadRow(c, nullptr, nullptr);
}

void RowDelete(RowCursor &c, void *record) {
  Writable(c);
  RequireRow(c);
  // The caller gets the values as last read, copied before the row is deleted.
  if (record) std::memcpy(record, c.readImage.data(), c.recordSize);
  bool gone = !c.store->Delete(c, c.rows[size_t(c.position)]);
  // The key leaves the keyset even if the store no longer had the row; that failure is raised
  // last, when the cursor's state is consistent.
  c.rows.erase(c.rows.begin() + c.position);
  // The cursor stays where the row was: the next fetch reads the row after it.
  c.between = true;
  c.onRow = false;
  if (gone) Fail(kEngRecordGone);
}

void RowGetProperty(RowCursor &c, uint32_t id, void *buffer, uint16_t size, uint16_t *length) {
  switch (id) {
    case kPropCursorUpdateMode: return PutWord(uint16_t(c.updateMode), buffer, size, length);
    case kPropCursorTranslationMode: return PutWord(2, buffer, size, length);
    case kPropCursorFileName: return PutText(c.tableName, buffer, size, length);
  }
  Fail(kEngNotApplicable, "Unknown property for this handle.");
}

void RowSetProperty(RowCursor &c, uint32_t id, uintptr_t value) {
  if (id == kPropCursorUpdateMode && value <= 2) {
    c.updateMode = uint32_t(value);
    return;
  }
  Fail(kEngNotApplicable, "Unknown property or value for this handle.");
}

// The bookmark holds the row's key, not its position, so it still finds the row after other rows
// were added or deleted.
void RowGetBookmark(RowCursor &c, void *bookmark) {
  Require(bookmark);
  RequireRow(c);
  std::memcpy(bookmark, &c.rows[size_t(c.position)], kRowCursorBookmarkSize);
}

void RowGoBookmark(RowCursor &c, const void *bookmark) {
  Require(bookmark);
  int64_t rowid;
  std::memcpy(&rowid, bookmark, kRowCursorBookmarkSize);
  auto found = std::find(c.rows.begin(), c.rows.end(), rowid);
  // A key no longer in the keyset fails before the cursor has moved.
  if (found == c.rows.end()) Fail(kEngNoEqualKey);
  c.position = long(found - c.rows.begin());
  c.between = false;
  ReadRow(c, nullptr, nullptr);
}
