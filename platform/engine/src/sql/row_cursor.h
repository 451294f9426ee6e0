// A cursor over rows of an SQL table: a keyset of rowids taken when the
// cursor opens, each row read by its rowid when the cursor lands on it.
// It serves tables of SQLite aliases, answers (temporary tables of the
// local connection) and live answers (our tables through their virtual
// tables). Record buffers use logical types with one null byte per field
// after the data.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/handle_table.h"
#include "platform/engine/src/sql/sql_connection.h"

class RowCursor;

// The logical field types row cursors describe their fields with.
namespace logical {
constexpr uint16_t kString = 1, kDate = 2, kBlob = 3, kBool = 4, kInt = 6, kDouble = 7, kBytes = 9, kTime = 10,
                   kTimestamp = 11;
}  // namespace logical

// Where a row cursor's rows live. Each row has a key, an int64 the cursor
// keeps in its keyset and hands out as its bookmark (SQLite's rowid, or an
// entry of a server's key table).
class RowStore {
 public:
  virtual ~RowStore() = default;
  // Every row's key in the order an ORDER BY clause gives (empty: the store's own order).
  virtual std::vector<int64_t> Keys(RowCursor &c, const std::string &orderBy) = 0;
  // The row of the key into the record; false when the row is gone.
  virtual bool Read(RowCursor &c, int64_t key, void *record) = 0;
  // Adds the record as a row; its key.
  virtual int64_t Insert(RowCursor &c, const void *record) = 0;
  // Writes the changed fields of the record into the row of the key when
  // the checked fields still hold their values in c.readImage; false when
  // no row matched.
  virtual bool Update(RowCursor &c, int64_t key, const void *record, const std::vector<size_t> &changed,
                      const std::vector<size_t> &checked) = 0;
  // False when the row was already gone.
  virtual bool Delete(RowCursor &c, int64_t key) = 0;
};

// Rows the cursor holds as copies (a statement's answer, the rows of a
// table without a key): keyed by their place, read-only.
class CopiedRows : public RowStore {
 public:
  explicit CopiedRows(size_t count) : count_(count) {}
  std::vector<int64_t> Keys(RowCursor &c, const std::string &orderBy) override;
  // The cursor refuses writes to copies before they come here.
  int64_t Insert(RowCursor &c, const void *record) override;
  bool Update(RowCursor &c, int64_t key, const void *record, const std::vector<size_t> &changed,
              const std::vector<size_t> &checked) override;
  bool Delete(RowCursor &c, int64_t key) override;

 protected:
  bool Holds(int64_t key) const { return key >= 0 && size_t(key) < count_; }

 private:
  size_t count_;
};

// Rows of a table of an SQLite connection, keyed by rowid (c.source names it).
std::shared_ptr<RowStore> SqliteRows();

struct RowField {
  std::string name;
  uint16_t type = 1;  // logical type
  uint16_t subtype = 0;  // of a BLOB: memo, binary, OLE ...
  uint16_t width = 0; // characters of a string, bytes of raw data
  uint32_t serverType = 0;  // a server's own type of the column (PostgreSQL: its type oid)
  uint16_t offset = 0, length = 0, nullOffset = 0;
};

// An open BLOB field of a row cursor: the value read from the row when it
// was opened, with the changes written to it until the row is written.
struct RowBlob {
  std::string value;
  bool readOnly = true;
  bool written = false;
};

class RowCursor : public EngineObject {
 public:
  static constexpr HandleKind kKind = HandleKind::RowCursor;
  HandleKind Kind() const override { return kKind; }

  std::shared_ptr<RowStore> store = SqliteRows();
  std::shared_ptr<SqlConnection> connection;  // the SQLite connection of an SQLite store
  ENGHandle database = 0;
  std::string source;     // the quoted table rows are read from
  std::string tableName;  // as the cursor reports it
  std::string driverType;
  std::vector<RowField> fields;
  uint16_t recordSize = 0;
  std::vector<int64_t> rows;  // the keyset, in the cursor's order
  long position = -1;         // -1 before the first row, rows.size() after the last
  bool onRow = false;         // false on a crack
  bool between = false;       // just before rows[position]: where a deleted row was
  bool readOnly = false;
  bool answer = false;  // a statement's answer
  bool live = false;    // an answer whose rows are the table's own
  uint32_t updateMode = 0;
  std::vector<uint8_t> readImage;  // the current row as last read
  // Open BLOB fields by field number. A BLOB field's value is not in the
  // record (only its null byte is): it is read from the row when opened.
  std::map<uint16_t, RowBlob> blobs;
  std::vector<EngineIndexDescription> indexes;  // the table's indexes as its server lists them
  // A constrained live answer's check, before anything is written, that a
  // row with the record's values (the changed fields over the row of the
  // key, or a new row when there is no key) stays among the answer's rows.
  std::function<void(RowCursor &c, const int64_t *key, const void *record, const std::vector<size_t> &changed)>
      checkWrite;
};

// Dates and times as SQL text: 'YYYY-MM-DD' (empty for a bad date) and
// 'HH:MM:SS.sss'.
std::string DateText(int32_t date);
std::string TimeText(uint32_t ms);
std::string TimestampText(double ts);
// Their readers: false for a text that is no date or time.
bool ParseDate(const char *text, int32_t &date);
bool ParseTime(const char *text, uint32_t &ms);
// A date, time or timestamp field's value from its SQL text into its place
// in the record; false (a zero value) when the text is none or unreadable.
bool StoreTemporal(const RowField &f, const char *text, uint8_t *out);

// SQL's UTF-8 text as the engine's code page 1252; false when a character
// has no byte there.
bool ExactAnsi(std::string_view utf8, std::string &ansi);
// A data source's UTF-8 text (a value or a name) in the code page; a
// character the code page lacks is refused (0x2723 naming `what`).
std::string SourceAnsi(std::string_view utf8, const std::string &what);

// The BLOB operations of a row cursor's BLOB fields. Open reads the value
// of the current row (nothing on a new row); writes change the open value,
// which the next write of the row stores, closing the row's open BLOBs.
void RowOpenBlob(RowCursor &c, uint16_t field, bool readOnly);
uint32_t RowBlobSize(RowCursor &c, uint16_t field);
void RowReadBlob(RowCursor &c, uint16_t field, uint32_t offset, uint32_t count, void *buffer, uint32_t *read);
void RowWriteBlob(RowCursor &c, uint16_t field, uint32_t offset, uint32_t count, const void *data);
void RowTruncateBlob(RowCursor &c, uint16_t field, uint32_t length);
// Field 0: every open BLOB.
void RowFreeBlob(RowCursor &c, uint16_t field);
// The written value of BLOB field i (from 0) as parameter n of q, NULL when
// none was written.
void BindRowBlob(SqlQuery &q, int n, const RowCursor &c, size_t i);
// Whether BLOB field i (from 0) holds a written value not yet stored.
bool RowBlobWritten(const RowCursor &c, size_t i);

// A field's bytes in a record, and its null byte there.
uint8_t *At(const RowField &f, void *record);
const uint8_t *At(const RowField &f, const void *record);
bool IsNull(const RowField &f, const void *record);

// The kinds of a stored procedure's parameters.
constexpr uint32_t kIn = 1, kOut = 2, kInOut = 3, kResult = 4;

// A stored procedure's parameter as the only field of a record of its own
// (the value at offset 0, its null byte after it); the caller's value for
// it from the value record into such a record (null by its indicator); and
// a record's value back into the value record with its indicator.
RowField ParameterField(const EngineProcedureParameter &d);
std::vector<uint8_t> ParameterRecord(const EngineProcedureParameter &d, const uint8_t *values);
void ReturnParameter(const EngineProcedureParameter &d, const std::vector<uint8_t> &record, uint8_t *values);

// The description of a procedure's next parameter, given as a field of the
// server's: numbered after the one before (a result is number 0), its value
// place laid out after the one before with its null indicator behind it.
// `number` and `offset` carry the running count and place between calls.
EngineProcedureParameter NextParameter(const std::string &name, uint32_t kind, const RowField &field, uint16_t &number,
                                       uint16_t &offset);

// The field's value in the record as parameter i of an SQLite statement.
void BindField(SqlQuery &q, int i, const RowField &f, const void *record);

// An index of a server table as the engine describes indexes: its name,
// whether it is the primary key or unique, and its key fields (by name;
// descending ones marked). A key on something other than plain fields is
// described as an expression without key fields.
struct ServerIndex {
  std::string name;
  bool primary = false, unique = false;
  std::vector<std::string> columns;
  std::vector<bool> descending;
};
void AddIndex(RowCursor &c, const ServerIndex &index);

// Lays out the fields (offsets, lengths, null bytes) and the record size.
void LayOut(RowCursor &c);
// A field's logical type and width from an SQL declared type ("CHAR(20)",
// "DATE", "REAL"...).
RowField FieldOfDeclaredType(const std::string &name, const std::string &declared);
// Fields of a table of the connection, from its declared column types.
std::vector<RowField> TableFields(SqlConnection &connection, const std::string &schema, const std::string &table);
// Takes every rowid of the source, in the order an ORDER BY clause gives
// (empty: rowid order).
void TakeKeyset(RowCursor &c, const std::string &orderBy = "");

bool IsRowCursor(ENGHandle handle);
RowCursor &RowCursorOf(ENGHandle handle);

// The cursor operations on row cursors.
void RowMoveTo(RowCursor &c, bool end);
void RowFetch(RowCursor &c, long distance, void *record, EngineRecordProperties *properties);
void RowFetchCurrent(RowCursor &c, void *record, EngineRecordProperties *properties);
void RowProperties(RowCursor &c, EngineCursorProperties &p);
void RowDescriptors(RowCursor &c, EngineFieldDescriptor *descriptors);
void RowInitialise(RowCursor &c, void *record);
void RowCheckField(RowCursor &c, int16_t field);
void RowGetField(RowCursor &c, int16_t field, const void *record, void *dest, uint16_t *blank);
void RowPutField(RowCursor &c, int16_t field, void *record, const void *source);
void RowAppend(RowCursor &c, const void *record);
void RowModify(RowCursor &c, const void *record);
void RowDelete(RowCursor &c, void *record);
void RowGetProperty(RowCursor &c, uint32_t id, void *buffer, uint16_t size, uint16_t *length);
void RowSetProperty(RowCursor &c, uint32_t id, uintptr_t value);
void RowGetBookmark(RowCursor &c, void *bookmark);
// Index n (from 1) of the cursor's table; n 0 (the current order) has none.
void RowIndexDescription(RowCursor &c, uint16_t n, EngineIndexDescription *description);
void RowGoBookmark(RowCursor &c, const void *bookmark);
