// The BLOB fields of row cursors: a memo, binary or OLE column of one of our
// tables keeps its whole value out of the fixed-size record; opening it
// reads the value of the current row by its rowid, and a value written to
// it is stored with the row's next write.
#include <algorithm>
#include <cstring>

#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/sql/row_cursor.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

using namespace logical;

// Reads and edits BLOB values in memory, apart from the cursor's record buffer. RowOpenBlob puts a
// copy of the current row's stored value into c.blobs under the field's number, counted from 1,
// and the read, write and truncate calls work on that copy alone. A write or truncation marks the
// copy as written; RowBlobWritten and BindRowBlob, called with the field's index counted from 0,
// then hand it to the row's INSERT or UPDATE. A field must be open before its value is used, and
// freeing it drops edits not yet stored.
const RowField &BlobFieldOf(const RowCursor &c, uint16_t field) {
  if (field < 1 || field > c.fields.size()) FailWith(kEngBadField, kContextField, std::to_string(field));
  const RowField &f = c.fields[field - 1u];
  if (f.type != kBlob) FailWith(kEngBadField, kContextField, f.name, "Field " + f.name + " is not a BLOB field.");
  return f;
}

RowBlob &OpenedRowBlob(RowCursor &c, uint16_t field) {
  BlobFieldOf(c, field);
  auto it = c.blobs.find(field);
  if (it == c.blobs.end()) Fail(kEngNotApplicable, "The BLOB is not open.");
  return it->second;
}

RowBlob &WritableRowBlob(RowCursor &c, uint16_t field) {
  RowBlob &b = OpenedRowBlob(c, field);
  if (b.readOnly) Fail(kEngBlobReadOnly, "The BLOB was opened read-only.");
  return b;
}

// The field's value in the row of the key: a memo's text in the engine's
// code page, other BLOBs byte for byte.
std::string StoredBlobValue(RowCursor &c, const RowField &f, int64_t key) {
  SqlQuery q(*c.connection, "SELECT " + QuoteName(f.name) + " FROM " + c.source + " WHERE rowid = ?");
  q.Bind(1, key);
  if (!q.Step()) Fail(kEngRecordGone);
  sqlite3_stmt *s = q.get();
  // NULL opens as an empty value, and BindRowBlob stores an empty value as NULL, so the two are
  // not told apart.
  if (sqlite::sqlite3_column_type(s, 0) == SQLITE_NULL) return "";
  if (f.subtype == kSubtypeMemo) {
    const char *text = reinterpret_cast<const char *>(sqlite::sqlite3_column_text(s, 0));
    return SourceAnsi(std::string_view(text, size_t(sqlite::sqlite3_column_bytes(s, 0))), f.name);
  }
  // SQLite returns a null pointer for a zero-length blob, and std::string must not be built from
  // one.
  const auto *bytes = static_cast<const char *>(sqlite::sqlite3_column_blob(s, 0));
  return std::string(bytes ? bytes : "", size_t(sqlite::sqlite3_column_bytes(s, 0)));
}

}  // namespace

void RowOpenBlob(RowCursor &c, uint16_t field, bool readOnly) {
  const RowField &f = BlobFieldOf(c, field);
  if (c.blobs.count(field)) Fail(kEngBlobAlreadyOpen);
  if (!readOnly && c.readOnly) Fail(kEngCannotOpenForWriting, "The table is open read-only.");
  RowBlob b;
  b.readOnly = readOnly;
  // With no current row, as when a new one is being filled, the BLOB opens empty.
  if (c.onRow) b.value = StoredBlobValue(c, f, c.rows[size_t(c.position)]);
  c.blobs[field] = std::move(b);
}

uint32_t RowBlobSize(RowCursor &c, uint16_t field) { return uint32_t(OpenedRowBlob(c, field).value.size()); }

void RowReadBlob(RowCursor &c, uint16_t field, uint32_t offset, uint32_t count, void *buffer, uint32_t *read) {
  const RowBlob &b = OpenedRowBlob(c, field);
  if (offset > b.value.size()) Fail(kEngBlobOffsetBeyondSize);
  // A read past the end is shortened: 10 bytes asked for at offset 95 of a 100-byte value give 5.
  // An offset equal to the size gives 0.
  uint32_t n = std::min<uint32_t>(count, uint32_t(b.value.size() - offset));
  if (n) {
    Require(buffer);
    std::memcpy(buffer, b.value.data() + offset, n);
  }
  if (read) *read = n;
}

void RowWriteBlob(RowCursor &c, uint16_t field, uint32_t offset, uint32_t count, const void *data) {
  RowBlob &b = WritableRowBlob(c, field);
  // The sum is taken in 64 bits so that it cannot wrap round. An offset equal to the size appends;
  // a greater one fails, so no gap can arise.
  if (offset > b.value.size() || uint64_t(offset) + count > UINT32_MAX) Fail(kEngBlobOffsetBeyondSize);
  if (count) Require(data);
  if (offset + count > b.value.size()) b.value.resize(offset + count);
  if (count) std::memcpy(b.value.data() + offset, data, count);
  b.written = true;
}

void RowTruncateBlob(RowCursor &c, uint16_t field, uint32_t length) {
  RowBlob &b = WritableRowBlob(c, field);
  if (length > b.value.size()) Fail(kEngBlobOffsetBeyondSize);
  b.value.resize(length);
  b.written = true;
}

void RowFreeBlob(RowCursor &c, uint16_t field) {
  if (field == 0) c.blobs.clear();
  else c.blobs.erase(field);
}

bool RowBlobWritten(const RowCursor &c, size_t i) {
  auto it = c.blobs.find(uint16_t(i + 1));
  return it != c.blobs.end() && it->second.written;
}

void BindRowBlob(SqlQuery &q, int n, const RowCursor &c, size_t i) {
  auto it = c.blobs.find(uint16_t(i + 1));
  if (it == c.blobs.end() || !it->second.written || it->second.value.empty()) return q.BindNull(n);
  const std::string &value = it->second.value;
  if (c.fields[i].subtype == kSubtypeMemo) return q.Bind(n, value);
  sqlite::sqlite3_bind_blob(q.get(), n, value.data(), int(value.size()), SQLITE_TRANSIENT);
}
