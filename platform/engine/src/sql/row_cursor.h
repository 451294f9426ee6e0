// A cursor over rows of an SQL table: a keyset of rowids taken when the
// cursor opens, each row read by its rowid when the cursor lands on it.
// It serves tables of SQLite aliases, answers (temporary tables of the
// local connection) and live answers (our tables through their virtual
// tables). Record buffers use logical types with one null byte per field
// after the data.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/handle_table.h"
#include "platform/engine/src/sql/sql_connection.h"

struct RowField {
  std::string name;
  uint16_t type = 1;  // logical type
  uint16_t width = 0; // characters of a string, bytes of raw data
  uint16_t offset = 0, length = 0, nullOffset = 0;
};

class RowCursor : public EngineObject {
 public:
  static constexpr HandleKind kKind = HandleKind::RowCursor;
  HandleKind Kind() const override { return kKind; }

  std::shared_ptr<SqlConnection> connection;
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
};

// Dates and times as SQL text: 'YYYY-MM-DD' (empty for a bad date) and
// 'HH:MM:SS.sss'.
std::string DateText(int32_t date);
std::string TimeText(uint32_t ms);

// SQL's UTF-8 text as the engine's code page 1252; false when a character
// has no byte there.
bool ExactAnsi(std::string_view utf8, std::string &ansi);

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
void RowGoBookmark(RowCursor &c, const void *bookmark);
