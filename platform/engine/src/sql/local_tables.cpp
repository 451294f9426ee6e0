// The virtual-table module over engine cursors. Rowids are the tables'
// record numbers, which stay put while the table is open. Values: character
// fields as text without trailing blanks, dates 'YYYY-MM-DD', logicals 0/1,
// numbers as integers when they have no decimals and at most 18 digits,
// otherwise reals; memos as text and other BLOBs as their bytes; blank
// fields are NULL. Deleted records are not seen.
#include "platform/engine/src/sql/local_tables.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/engine/include/corda/properties.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/dates.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/sql/row_cursor.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

constexpr uint16_t kLocalTablesString = 1, kLocalTablesDate = 2, kLocalTablesBlob = 3, kLocalTablesBool = 4, kInt16 = 5, kInt32 = 6, kLocalTablesFloat = 7;
constexpr int kScan = 0, kByRowid = 1, kByIndex = 100;

struct LocalTable {
  sqlite3_vtab base{};
  SqlConnection *connection = nullptr;
  ENGHandle cursor = 0;
  std::vector<EngineFieldDescriptor> fields;
  uint16_t recordSize = 0;
};

struct LocalScan {
  sqlite3_vtab_cursor base{};
  ENGHandle cursor = 0;
  std::vector<uint8_t> record;
  uint32_t recordNumber = 0;
  bool eof = true;
};

// The failure of an engine call as the connection's pending failure and
// the virtual table's message.
int Failed(LocalTable *t, ENGResult code) {
  EngineError e{code, {}, {}, {}};
  const ErrorState &errors = CurrentErrors();
  for (int entry = 1; entry <= 32; ++entry)
    if (const std::string *text = errors.Context(entry)) e.context[entry] = *text;
  if (const ErrorCause *first = errors.StackEntry(1)) e.detail = first->text;
  for (int i = 2; const ErrorCause *cause = errors.StackEntry(i); ++i) e.causes.push_back(*cause);
  sqlite::sqlite3_free(t->base.zErrMsg);
  t->base.zErrMsg = sqlite::sqlite3_mprintf("%s", AnsiToUtf8(e.detail).c_str());
  t->connection->engineFailure = std::move(e);
  return SQLITE_ERROR;
}

std::string DeclaredType(const EngineFieldDescriptor &d) {
  switch (d.type) {
    case kLocalTablesString: return "CHAR(" + std::to_string(d.units1) + ")";
    case kLocalTablesDate: return "DATE";
    case kLocalTablesBool: return "BOOLEAN";
    case kInt16: case kInt32: return "INTEGER";
    case kLocalTablesFloat: return d.units2 == 0 && d.units1 > 0 && d.units1 <= 9 ? "INTEGER" : "REAL";
    case kLocalTablesBlob: return d.subtype == kSubtypeMemo ? "TEXT" : "BLOB";
  }
  return "";
}

// The bytes of BLOB field i in a record read by the cursor (a memo's text
// in code page 1252).
ENGResult LocalReadBlob(ENGHandle cursor, const uint8_t *record, int i, std::string &bytes) {
  uint16_t field = uint16_t(i + 1);
  ENGResult r = EngineOpenBLOBField(cursor, record, field, 1);
  uint32_t size = 0, read = 0;
  if (r == kEngOk) r = EngineGetBLOBSize(cursor, record, field, &size);
  bytes.assign(size, '\0');
  if (r == kEngOk && size) r = EngineReadBLOBBytes(cursor, record, field, 0, size, bytes.data(), &read);
  EngineFreeBLOBField(cursor, record, field);
  bytes.resize(read);
  return r;
}

// New bytes for BLOB field i: written into new memo blocks whose number the
// record takes; unchanged bytes write nothing.
ENGResult LocalWriteBlob(ENGHandle cursor, uint8_t *record, int i, const std::string &bytes) {
  std::string current;
  if (ENGResult r = LocalReadBlob(cursor, record, i, current); r != kEngOk || current == bytes) return r;
  uint16_t field = uint16_t(i + 1);
  ENGResult r = EngineOpenBLOBField(cursor, record, field, 0);
  if (r == kEngOk) r = EngineTruncateBLOB(cursor, record, field, 0);
  if (r == kEngOk && !bytes.empty()) r = EngineWriteBLOBBytes(cursor, record, field, 0, uint32_t(bytes.size()), bytes.data());
  EngineFreeBLOBField(cursor, record, field);
  return r;
}

// Field i of the record the cursor read as the SQL value of a column.
void Result(LocalTable *t, ENGHandle cursor, sqlite3_context *ctx, const uint8_t *record, int i) {
  const EngineFieldDescriptor &d = t->fields[size_t(i)];
  if (d.type == kLocalTablesBlob) {
    // Memo text is offered as text, other BLOBs as their bytes (an empty
    // one as NULL, like every blank field).
    std::string bytes;
    if (ENGResult r = LocalReadBlob(cursor, record, i, bytes); r != kEngOk) {
      Failed(t, r);
      return sqlite::sqlite3_result_error(ctx, AnsiToUtf8(t->connection->engineFailure->detail).c_str(), -1);
    }
    if (bytes.empty()) return sqlite::sqlite3_result_null(ctx);
    if (d.subtype != kSubtypeMemo) return sqlite::sqlite3_result_blob(ctx, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    std::string utf8 = AnsiToUtf8(bytes);
    return sqlite::sqlite3_result_text(ctx, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
  }
  alignas(8) uint8_t value[300];
  uint16_t blank = 0;
  if (EngineGetFieldValue(cursor, int16_t(i + 1), record, value, &blank) != kEngOk || blank)
    return sqlite::sqlite3_result_null(ctx);
  switch (d.type) {
    case kLocalTablesString: {
      std::string text = AnsiToUtf8(reinterpret_cast<const char *>(value));
      return sqlite::sqlite3_result_text(ctx, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    case kLocalTablesDate: {
      int32_t date;
      std::memcpy(&date, value, 4);
      int m, dd, y;
      char text[16];
      if (!DecodeDate(date, m, dd, y)) return sqlite::sqlite3_result_null(ctx);
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, dd);
      return sqlite::sqlite3_result_text(ctx, text, -1, SQLITE_TRANSIENT);
    }
    case kLocalTablesBool: { uint16_t b; std::memcpy(&b, value, 2); return sqlite::sqlite3_result_int(ctx, b != 0); }
    case kInt16: { int16_t v; std::memcpy(&v, value, 2); return sqlite::sqlite3_result_int(ctx, v); }
    case kInt32: { int32_t v; std::memcpy(&v, value, 4); return sqlite::sqlite3_result_int(ctx, v); }
    case kLocalTablesFloat: {
      double v;
      std::memcpy(&v, value, 8);
      if (d.units2 == 0 && d.units1 <= 18 && std::fabs(v) < 1e18) return sqlite::sqlite3_result_int64(ctx, int64_t(v));
      return sqlite::sqlite3_result_double(ctx, v);
    }
  }
  sqlite::sqlite3_result_null(ctx);
}

// An SQL value into field i of the record (NULL blanks the field).
ENGResult Put(LocalTable *t, uint8_t *record, int i, sqlite3_value *v) {
  const EngineFieldDescriptor &d = t->fields[size_t(i)];
  if (d.type == kLocalTablesBlob && d.subtype != kSubtypeMemo) {
    const auto *bytes = static_cast<const char *>(sqlite::sqlite3_value_blob(v));
    return LocalWriteBlob(t->cursor, record, i, std::string(bytes ? bytes : "", size_t(sqlite::sqlite3_value_bytes(v))));
  }
  if (d.type == kLocalTablesBlob) {
    const char *text = reinterpret_cast<const char *>(sqlite::sqlite3_value_text(v));
    std::string ansi;
    if (!ExactAnsi(text ? text : "", ansi))
      return Guarded([&] { FailWith(kEngValueOutOfRange, kContextField, d.name, "A character has no ANSI form."); });
    return LocalWriteBlob(t->cursor, record, i, ansi);
  }
  if (sqlite::sqlite3_value_type(v) == SQLITE_NULL) return EnginePutFieldValue(t->cursor, int16_t(i + 1), record, nullptr);
  alignas(8) uint8_t value[300] = {};
  switch (d.type) {
    case kLocalTablesString: {
      const char *text = reinterpret_cast<const char *>(sqlite::sqlite3_value_text(v));
      std::string ansi;
      if (!ExactAnsi(text ? text : "", ansi))
        return Guarded([&] { FailWith(kEngValueOutOfRange, kContextField, d.name, "A character has no ANSI form."); });
      std::snprintf(reinterpret_cast<char *>(value), sizeof value, "%s", ansi.c_str());
      break;
    }
    case kLocalTablesDate: {
      int y, m, dd;
      int32_t date = 0;
      const char *text = reinterpret_cast<const char *>(sqlite::sqlite3_value_text(v));
      if (!text || std::sscanf(text, "%d-%d-%d", &y, &m, &dd) != 3 || !EncodeDate(m, dd, y, date))
        return Guarded([&] { FailWith(kEngInvalidDate, kContextField, d.name, "Not a date: " + std::string(text ? text : "")); });
      std::memcpy(value, &date, 4);
      break;
    }
    case kLocalTablesBool: { uint16_t b = sqlite::sqlite3_value_int(v) != 0; std::memcpy(value, &b, 2); break; }
    case kInt16: { int16_t n = int16_t(sqlite::sqlite3_value_int(v)); std::memcpy(value, &n, 2); break; }
    case kInt32: { int32_t n = sqlite::sqlite3_value_int(v); std::memcpy(value, &n, 4); break; }
    default: { double n = sqlite::sqlite3_value_double(v); std::memcpy(value, &n, 8); }
  }
  return EnginePutFieldValue(t->cursor, int16_t(i + 1), record, value);
}

// The engine's name of the table travels in the virtual table's own
// declaration, as hexadecimal digits after "t" (any name, any character):
// SQLite connects the table again by that text whenever it reads its schema
// anew, long after the statement that made it.
std::string LocalTableArgument(const std::string &table) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text = "t";
  for (unsigned char c : table) text += {kDigits[c >> 4], kDigits[c & 15]};
  return text;
}

std::string LocalTableOfArgument(const char *argument) {
  std::string table;
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (size_t i = 1; argument[0] == 't' && argument[i] && argument[i + 1]; i += 2)
    table += char(digit(argument[i]) << 4 | digit(argument[i + 1]));
  return table;
}

// The key of a table among the connection's index files.
std::string LocalIndexKey(const EngineCursorProperties &p) {
  return UpperAscii(std::string(p.tableName, strnlen(p.tableName, sizeof p.tableName)));
}

// Opens the index files SQL made on the table; one that cannot be opened any
// more is forgotten, after its failure is reported once.
ENGResult OpenLocalIndexes(SqlConnection &connection, ENGHandle cursor, const EngineCursorProperties &p) {
  auto found = connection.localIndexes.find(LocalIndexKey(p));
  if (found == connection.localIndexes.end()) return kEngOk;
  std::vector<std::string> &files = found->second;
  for (auto file = files.begin(); file != files.end(); ++file) {
    ENGResult r = EngineOpenIndex(cursor, file->c_str(), 0);
    if (r != kEngOk && r != kEngIndexAlreadyOpen) {
      files.erase(file);
      return r;
    }
  }
  return kEngOk;
}

int Connect(sqlite3 *db, void *client, int argc, const char *const *argv, sqlite3_vtab **out, char **error) {
  auto *connection = static_cast<SqlConnection *>(client);
  auto *t = new LocalTable;
  t->connection = connection;
  const std::string name = LocalTableOfArgument(argc > 3 ? argv[3] : "");
  ENGResult r = EngineOpenTableCursor(connection->database, name.c_str(), nullptr, nullptr, nullptr, 0, 0, 0, 2, 0,
                                      nullptr, &t->cursor);
  EngineCursorProperties p{};
  if (r == kEngOk) r = EngineGetCursorProperties(t->cursor, &p);
  // Only Koral tables keep deleted records among their rows; the other
  // drivers have none to hide and refuse the property.
  if (r == kEngOk && strncmp(p.driverType, "KORAL", sizeof p.driverType) == 0)
    r = EngineSetProperty(t->cursor, kPropCursorDeletedVisible, 0);
  if (r == kEngOk) r = OpenLocalIndexes(*connection, t->cursor, p);
  if (r == kEngOk) {
    t->fields.resize(p.fields);
    t->recordSize = p.recordSize;
    r = EngineGetFieldDescriptors(t->cursor, t->fields.data());
  }
  if (r != kEngOk) {
    Failed(t, r);
    *error = sqlite::sqlite3_mprintf("%s", AnsiToUtf8(connection->engineFailure->detail).c_str());
    if (t->cursor) EngineCloseHandle(&t->cursor);
    sqlite::sqlite3_free(t->base.zErrMsg);
    delete t;
    return SQLITE_ERROR;
  }
  std::string columns;
  for (const EngineFieldDescriptor &d : t->fields)
    columns += (columns.empty() ? "" : ", ") + QuoteName(std::string(d.name, strnlen(d.name, sizeof d.name))) + " " +
               DeclaredType(d);
  int rc = sqlite::sqlite3_declare_vtab(db, AnsiToUtf8("CREATE TABLE x(" + columns + ")").c_str());
  if (rc != SQLITE_OK) {
    EngineCloseHandle(&t->cursor);
    delete t;
    return rc;
  }
  // Under its SQL name, whether made now or connected again.
  connection->localCursors[UpperAscii(Utf8ToAnsi(argv[2]))] = t->cursor;
  *out = &t->base;
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab *v) {
  auto *t = reinterpret_cast<LocalTable *>(v);
  std::erase_if(t->connection->localCursors, [&](const auto &entry) { return entry.second == t->cursor; });
  // The session may have closed the cursor already, with everything it owned.
  if (Engine().handles.Holds(t->cursor, HandleKind::TableCursor)) EngineCloseHandle(&t->cursor);
  delete t;
  return SQLITE_OK;
}

// The open indexes whose key is one field: (description number, field
// index from 0, description).
struct FieldIndex {
  uint16_t number;
  int column;
  EngineIndexDescription description;
};

std::vector<FieldIndex> FieldIndexes(LocalTable *t) {
  std::vector<FieldIndex> out;
  EngineCursorProperties p{};
  if (EngineGetCursorProperties(t->cursor, &p) != kEngOk) return out;
  for (uint16_t n = 1; n <= p.indexes; ++n) {
    FieldIndex f{n, -1, {}};
    if (EngineGetIndexDescription(t->cursor, n, &f.description) != kEngOk) continue;
    const EngineIndexDescription &d = f.description;
    std::string key(d.keyExpression, strnlen(d.keyExpression, sizeof d.keyExpression));
    if (d.subset || d.descending) continue;
    for (size_t i = 0; i < t->fields.size(); ++i) {
      std::string name(t->fields[i].name, strnlen(t->fields[i].name, sizeof t->fields[i].name));
      bool byField = !d.expression && d.keyFieldCount == 1 && d.keyFields[0] == i + 1;
      if (byField || strcasecmp(key.c_str(), name.c_str()) == 0) f.column = int(i);
    }
    if (f.column >= 0) out.push_back(f);
  }
  return out;
}

// The operator letters of index constraints: an equal key, or the bounds of a range.
char OperatorLetter(unsigned char op, bool character) {
  switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ: return '=';
    // Character keys follow the language driver's order, SQL text its own: equality only.
    case SQLITE_INDEX_CONSTRAINT_GT: return character ? 0 : '>';
    case SQLITE_INDEX_CONSTRAINT_GE: return character ? 0 : ']';
    case SQLITE_INDEX_CONSTRAINT_LT: return character ? 0 : '<';
    case SQLITE_INDEX_CONSTRAINT_LE: return character ? 0 : '[';
  }
  return 0;
}

int BestIndex(sqlite3_vtab *v, sqlite3_index_info *info) {
  auto *t = reinterpret_cast<LocalTable *>(v);
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto &c = info->aConstraint[i];
    if (c.usable && c.iColumn == -1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
      info->aConstraintUsage[i].argvIndex = 1;
      info->aConstraintUsage[i].omit = 1;
      info->idxNum = kByRowid;
      info->estimatedCost = 1;
      info->estimatedRows = 1;
      info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
      return SQLITE_OK;
    }
  }
  uint32_t count = 0;
  EngineGetRecordCount(t->cursor, &count);
  info->idxNum = kScan;
  info->estimatedCost = double(count) + 10;
  info->estimatedRows = count;
  // The index with an equal key is best, else one with a range.
  double best = info->estimatedCost;
  for (const FieldIndex &f : FieldIndexes(t)) {
    std::string letters;
    std::vector<int> used;
    bool character = f.description.keyType == 0x201;
    for (int i = 0; i < info->nConstraint; ++i) {
      const auto &c = info->aConstraint[i];
      char letter = c.usable && c.iColumn == f.column ? OperatorLetter(c.op, character) : 0;
      if (!letter || letters.find('=') != std::string::npos) continue;
      if (letter == '=') letters.clear(), used.clear();
      letters += letter;
      used.push_back(i);
    }
    if (used.empty()) continue;
    double cost = letters == "=" ? 1 + std::log2(double(count) + 1) : double(count) / 3 + 1;
    if (cost >= best) continue;
    best = cost;
    for (int i = 0; i < info->nConstraint; ++i) info->aConstraintUsage[i] = {0, 0};
    // SQLite checks the rows again (omit stays 0): the index only narrows the scan.
    for (size_t k = 0; k < used.size(); ++k) info->aConstraintUsage[used[k]].argvIndex = int(k + 1);
    std::string name(f.description.indexName, strnlen(f.description.indexName, sizeof f.description.indexName));
    std::string tag(f.description.tagName, strnlen(f.description.tagName, sizeof f.description.tagName));
    name = name.substr(name.find_last_of('\\') + 1);  // the plan names the file, not its folder
    if (!tag.empty() && UpperAscii(name).find(".NDX") == std::string::npos) name += ":" + tag;
    info->idxNum = kByIndex + f.number;
    info->idxStr = sqlite::sqlite3_mprintf("%s %s", AnsiToUtf8(name).c_str(), letters.c_str());
    info->needToFreeIdxStr = 1;
    info->estimatedCost = cost;
    info->estimatedRows = letters == "=" ? 10 : count / 3;
  }
  return SQLITE_OK;
}

int Open(sqlite3_vtab *v, sqlite3_vtab_cursor **out) {
  auto *t = reinterpret_cast<LocalTable *>(v);
  auto *s = new LocalScan;
  ENGResult r = EngineCloneCursor(t->cursor, 1, 0, &s->cursor);
  if (r != kEngOk) {
    delete s;
    return Failed(t, r);
  }
  s->record.resize(t->recordSize);
  *out = &s->base;
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor *cur) {
  auto *s = reinterpret_cast<LocalScan *>(cur);
  if (Engine().handles.Holds(s->cursor, HandleKind::TableCursor)) EngineCloseHandle(&s->cursor);
  delete s;
  return SQLITE_OK;
}

// A key bound that no key can meet (a value of the wrong kind): no rows.
constexpr ENGResult kEngEmptyRange = 0xFFFF;

// Puts the scan in the order of index number n with the key range the
// constraint values give; letters name the operators in argument order.
ENGResult NarrowByIndex(LocalScan *s, uint16_t n, const char *idxStr, sqlite3_value **argv) {
  auto *t = reinterpret_cast<LocalTable *>(s->base.pVtab);
  EngineIndexDescription d{};
  ENGResult r = EngineGetIndexDescription(s->cursor, n, &d);
  if (r != kEngOk) return r;
  r = EngineSwitchCursorIndex(s->cursor, d.indexName, d.tagName, 0, 0);
  if (r != kEngOk) return r;
  const char *letters = std::strrchr(idxStr, ' ');
  letters = letters ? letters + 1 : "";
  int column = -1;
  for (const FieldIndex &f : FieldIndexes(t))
    if (f.number == n) column = f.column;
  if (column < 0) return kEngOk;
  std::vector<uint8_t> low(t->recordSize), high(t->recordSize);
  bool hasLow = false, hasHigh = false, lowIn = true, highIn = true;
  for (size_t k = 0; letters[k]; ++k) {
    if (sqlite::sqlite3_value_type(argv[k]) == SQLITE_NULL) return kEngEmptyRange;
    char op = letters[k];
    bool toLow = op == '=' || op == '>' || op == ']';
    bool toHigh = op == '=' || op == '<' || op == '[';
    for (auto *bound : {toLow ? &low : nullptr, toHigh ? &high : nullptr}) {
      if (!bound) continue;
      EngineInitialiseRecordBuffer(s->cursor, bound->data());
      if (Put(t, bound->data(), column, argv[k]) != kEngOk) return kEngEmptyRange;
    }
    if (toLow) hasLow = true, lowIn = op != '>';
    if (toHigh) hasHigh = true, highIn = op != '<';
  }
  return EngineSetKeyRange(s->cursor, 1, 1, 0, hasLow ? low.data() : nullptr, lowIn, 1, 0,
                           hasHigh ? high.data() : nullptr, highIn);
}

// Reads the next record, or notes the end.
int Advance(LocalScan *s, ENGResult r, EngineRecordProperties &p) {
  if (r == kEngEndOfCursor || r == kEngRecordGone) {
    s->eof = true;
    return SQLITE_OK;
  }
  if (r != kEngOk) return Failed(reinterpret_cast<LocalTable *>(s->base.pVtab), r);
  s->eof = false;
  s->recordNumber = p.recordNumber;
  return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor *cur, int idxNum, const char *idxStr, int argc, sqlite3_value **argv) {
  auto *s = reinterpret_cast<LocalScan *>(cur);
  EngineRecordProperties p{};
  // Natural order without a range, whatever an earlier pass set.
  ENGResult r = EngineSwitchCursorIndex(s->cursor, nullptr, nullptr, 0, 0);
  if (r != kEngOk) return Failed(reinterpret_cast<LocalTable *>(cur->pVtab), r);
  if (idxNum == kByRowid && argc == 1) {
    sqlite3_int64 rowid = sqlite::sqlite3_value_int64(argv[0]);
    s->eof = true;
    if (rowid < 1 || rowid > UINT32_MAX) return SQLITE_OK;
    r = EngineOrdinal239(s->cursor, uint32_t(rowid));
    if (r == kEngEndOfCursor) return SQLITE_OK;
    if (r == kEngOk) r = EngineFetchCurrentRecord(s->cursor, 0, s->record.data(), &p);
    return Advance(s, r, p);
  }
  if (idxNum > kByIndex && idxStr) r = NarrowByIndex(s, uint16_t(idxNum - kByIndex), idxStr, argv);
  if (r == kEngEmptyRange) {
    s->eof = true;
    return SQLITE_OK;
  }
  if (r == kEngOk) r = EngineMoveCursorBeginning(s->cursor);
  if (r == kEngOk) r = EngineFetchNextRecord(s->cursor, 0, s->record.data(), &p);
  return Advance(s, r, p);
}

int Next(sqlite3_vtab_cursor *cur) {
  auto *s = reinterpret_cast<LocalScan *>(cur);
  EngineRecordProperties p{};
  return Advance(s, EngineFetchNextRecord(s->cursor, 0, s->record.data(), &p), p);
}

int Eof(sqlite3_vtab_cursor *cur) { return reinterpret_cast<LocalScan *>(cur)->eof; }

int Column(sqlite3_vtab_cursor *cur, sqlite3_context *ctx, int i) {
  auto *s = reinterpret_cast<LocalScan *>(cur);
  Result(reinterpret_cast<LocalTable *>(cur->pVtab), s->cursor, ctx, s->record.data(), i);
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor *cur, sqlite3_int64 *rowid) {
  *rowid = reinterpret_cast<LocalScan *>(cur)->recordNumber;
  return SQLITE_OK;
}

int Update(sqlite3_vtab *v, int argc, sqlite3_value **argv, sqlite3_int64 *rowid) {
  auto *t = reinterpret_cast<LocalTable *>(v);
  std::vector<uint8_t> record(t->recordSize);
  EngineRecordProperties p{};
  if (argc == 1 || sqlite::sqlite3_value_type(argv[0]) != SQLITE_NULL) {
    sqlite3_int64 old = sqlite::sqlite3_value_int64(argv[0]);
    if (argc > 1 && sqlite::sqlite3_value_int64(argv[1]) != old) {
      sqlite::sqlite3_free(v->zErrMsg);
      v->zErrMsg = sqlite::sqlite3_mprintf("the record number of a row cannot change");
      return SQLITE_CONSTRAINT;
    }
    ENGResult r = EngineOrdinal239(t->cursor, uint32_t(old));
    if (r == kEngOk) r = EngineFetchCurrentRecord(t->cursor, 0, record.data(), &p);
    if (r != kEngOk) return Failed(t, r);
    if (argc == 1) {
      r = EngineDeleteRecord(t->cursor, nullptr);
      return r == kEngOk ? SQLITE_OK : Failed(t, r);
    }
  } else {
    EngineInitialiseRecordBuffer(t->cursor, record.data());
  }
  for (int i = 0; i + 2 < argc; ++i)
    if (ENGResult r = Put(t, record.data(), i, argv[i + 2]); r != kEngOk) return Failed(t, r);
  bool insert = sqlite::sqlite3_value_type(argv[0]) == SQLITE_NULL;
  ENGResult r = insert ? EngineAppendRecord(t->cursor, record.data()) : EngineModifyRecord(t->cursor, record.data(), 0);
  if (r == kEngOk && insert) r = EngineFetchCurrentRecord(t->cursor, 0, nullptr, &p);
  if (r != kEngOk) return Failed(t, r);
  if (insert) *rowid = p.recordNumber;
  return SQLITE_OK;
}

const sqlite3_module kModule = {
    /* iVersion */ 1, Connect, Connect, BestIndex, Disconnect, Disconnect, Open, Close, Filter, Next, Eof, Column,
    Rowid, Update, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

void RegisterLocalTables(SqlConnection &connection) {
  int rc = sqlite::sqlite3_create_module_v2(connection.db, "velmora", &kModule, &connection, nullptr);
  if (rc != SQLITE_OK) connection.Fail(rc, "");
}

void AttachLocalTable(SqlConnection &connection, const std::string &name, const std::string &table) {
  connection.Run("CREATE VIRTUAL TABLE temp." + QuoteName(name) + " USING velmora(" + LocalTableArgument(table) + ")");
}

void DetachLocalTable(SqlConnection &connection, const std::string &name) {
  if (LocalTableCursor(connection, name)) connection.Run("DROP TABLE temp." + QuoteName(name));
}

ENGResult RememberLocalIndex(SqlConnection &connection, ENGHandle cursor, const std::string &file) {
  EngineCursorProperties p{};
  if (ENGResult r = EngineGetCursorProperties(cursor, &p); r != kEngOk) return r;
  std::vector<std::string> &files = connection.localIndexes[LocalIndexKey(p)];
  std::erase_if(files, [&](const std::string &known) { return UpperAscii(known) == UpperAscii(file); });
  files.push_back(file);
  return kEngOk;
}

ENGResult ForgetLocalIndex(SqlConnection &connection, ENGHandle cursor, const std::string &file) {
  EngineCursorProperties p{};
  if (ENGResult r = EngineGetCursorProperties(cursor, &p); r != kEngOk) return r;
  std::erase_if(connection.localIndexes[LocalIndexKey(p)],
                [&](const std::string &known) { return UpperAscii(known) == UpperAscii(file); });
  return kEngOk;
}

void DetachIdleLocalTables(const std::shared_ptr<SqlConnection> &connection) {
  // An attached table keeps its cursor open: the program's own exclusive
  // use of the table, its PACK or a new tag would find it held by "another
  // user" for as long as the database stays open.
  if (!connection || !connection->local || connection.use_count() > 2) return;
  std::vector<std::string> names;
  for (const auto &entry : connection->localCursors) names.push_back(entry.first);
  for (const std::string &name : names) {
    try {
      DetachLocalTable(*connection, name);
    } catch (const EngineError &) {
      // A table that will not detach stays attached, as it was; the next
      // statement uses it as it is.
    }
  }
}

ENGHandle LocalTableCursor(SqlConnection &connection, const std::string &name) {
  auto found = connection.localCursors.find(UpperAscii(name));
  return found == connection.localCursors.end() ? 0 : found->second;
}

std::optional<uint16_t> LocalBlobSubtype(SqlConnection &connection, const std::string &name, const std::string &column) {
  ENGHandle cursor = LocalTableCursor(connection, name);
  EngineCursorProperties p{};
  if (!cursor || EngineGetCursorProperties(cursor, &p) != kEngOk) return std::nullopt;
  std::vector<EngineFieldDescriptor> fields(p.fields);
  if (EngineGetFieldDescriptors(cursor, fields.data()) != kEngOk) return std::nullopt;
  for (const EngineFieldDescriptor &d : fields)
    if (d.type == kLocalTablesBlob && strcasecmp(std::string(d.name, strnlen(d.name, sizeof d.name)).c_str(), column.c_str()) == 0)
      return d.subtype;
  return std::nullopt;
}

bool IsLocalTable(SqlConnection &connection, const std::string &name) {
  SqlQuery q(connection, "SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ? AND sql LIKE '%USING velmora%'");
  q.Bind(1, name);
  return q.Step();
}
