// BLOB operations on the memo, binary and OLE fields of Koral tables. An
// open BLOB keeps its value in memory; a write stores the new value in new
// memo blocks at once and puts their number into the caller's record
// buffer, so the stored record keeps its old value until the record is
// written (which frees the old blocks in IV memo files).
#include <cstring>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/paradox/paradox_cursor.h"

namespace {

const DbfField &BlobField(TableCursor &c, uint16_t field) {
  const DbfField &f = c.Field(field);
  if (!f.IsBlob()) FailWith(kEngBadField, kContextField, f.name, "Field " + f.name + " is not a BLOB field.");
  return f;
}

OpenBlob &Opened(TableCursor &c, uint16_t field) {
  BlobField(c, field);
  auto it = c.blobs.find(field);
  if (it == c.blobs.end()) Fail(kEngNotApplicable, "The BLOB is not open.");
  return it->second;
}

// Stores the open BLOB's value and points the record buffer at it.
void Store(TableCursor &c, uint16_t field, OpenBlob &b, uint8_t *record) {
  if (b.readOnly) Fail(kEngBlobReadOnly, "The BLOB was opened read-only.");
  const DbfField &f = BlobField(c, field);
  uint32_t block = 0;
  MemoFile::Known known{b.storedSize, b.same};
  c.table->WithMemo([&](MemoFile &m) { block = m.Write(b.written ? b.block : 0, b.value, b.written ? &known : nullptr); });
  b.block = block;
  b.written = true;
  b.storedSize = b.same = b.value.size();
  SetMemoPointer(f, record, block);
}

}  // namespace

ENGINE_API ENGResult EngineOpenBLOBField(ENGHandle cursor, const void *record, uint16_t field, uint16_t mode) {
  return Guarded([&] {
    Require(record);
    if (IsParadoxCursor(cursor))
      return ParadoxOpenBlob(ParadoxCursorOf(cursor), static_cast<const uint8_t *>(record), field, mode == 1);
    TableCursor &c = CursorOf(cursor);
    const DbfField &f = BlobField(c, field);
    if (c.blobs.count(field)) Fail(kEngBlobAlreadyOpen);
    bool readOnly = mode == 1;
    if (!readOnly && c.readOnly) Fail(kEngCannotOpenForWriting, "The table is open read-only.");
    const auto *r = static_cast<const uint8_t *>(record);
    uint32_t block = MemoPointer(f, r);
    if (block != 0 && c.crack == TableCursor::Crack::On) {
      // The buffer must show the stored record's pointer: another writer
      // may have replaced the value since the buffer was read.
      std::vector<uint8_t> stored(c.table->Header().recordLength);
      c.table->ReadRecord(c.record, stored.data());
      if (std::memcmp(stored.data() + f.offset, r + f.offset, f.length) != 0) Fail(kEngRecordChangedOnDisk);
    }
    OpenBlob b;
    b.record = c.crack == TableCursor::Crack::On ? c.record : 0;
    b.readOnly = readOnly;
    if (block != 0) {
      c.table->RefreshMemo();
      if (!c.table->Memo()) Fail(kEngMemoFileMissing);
      b.value = c.table->Memo()->Read(block);
    }
    c.blobs[field] = std::move(b);
  });
}

ENGINE_API ENGResult EngineGetBLOBSize(ENGHandle cursor, const void *, uint16_t field, uint32_t *size) {
  return Guarded([&] {
    Require(size);
    if (IsParadoxCursor(cursor)) {
      *size = uint32_t(ParadoxOpenedBlob(ParadoxCursorOf(cursor), field).value.size());
      return;
    }
    *size = uint32_t(Opened(CursorOf(cursor), field).value.size());
  });
}

ENGINE_API ENGResult EngineReadBLOBBytes(ENGHandle cursor, const void *, uint16_t field, uint32_t offset,
                                         uint32_t count, void *buffer, uint32_t *read) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxReadBlob(ParadoxCursorOf(cursor), field, offset, count, buffer, read);
    OpenBlob &b = Opened(CursorOf(cursor), field);
    if (offset > b.value.size()) Fail(kEngBlobOffsetBeyondSize);
    uint32_t n = std::min<uint32_t>(count, uint32_t(b.value.size() - offset));
    if (n) {
      Require(buffer);
      std::memcpy(buffer, b.value.data() + offset, n);
    }
    if (read) *read = n;
  });
}

ENGINE_API ENGResult EngineWriteBLOBBytes(ENGHandle cursor, void *record, uint16_t field, uint32_t offset,
                                          uint32_t count, const void *data) {
  return Guarded([&] {
    Require(record);
    if (IsParadoxCursor(cursor))
      return ParadoxWriteBlob(ParadoxCursorOf(cursor), static_cast<uint8_t *>(record), field, offset, count, data);
    TableCursor &c = CursorOf(cursor);
    OpenBlob &b = Opened(c, field);
    if (b.readOnly) Fail(kEngBlobReadOnly, "The BLOB was opened read-only.");
    if (offset > b.value.size()) Fail(kEngBlobOffsetBeyondSize);
    if (count) Require(data);
    if (uint64_t(offset) + count > UINT32_MAX) Fail(kEngBlobOffsetBeyondSize);
    if (offset + count > b.value.size()) b.value.resize(offset + count);
    if (count) std::memcpy(b.value.data() + offset, data, count);
    b.same = std::min<size_t>(b.same, offset);
    Store(c, field, b, static_cast<uint8_t *>(record));
  });
}

ENGINE_API ENGResult EngineTruncateBLOB(ENGHandle cursor, void *record, uint16_t field, uint32_t length) {
  return Guarded([&] {
    Require(record);
    if (IsParadoxCursor(cursor))
      return ParadoxTruncateBlob(ParadoxCursorOf(cursor), static_cast<uint8_t *>(record), field, length);
    TableCursor &c = CursorOf(cursor);
    OpenBlob &b = Opened(c, field);
    if (b.readOnly) Fail(kEngBlobReadOnly, "The BLOB was opened read-only.");
    if (length > b.value.size()) Fail(kEngBlobOffsetBeyondSize);
    b.value.resize(length);
    b.same = std::min<size_t>(b.same, length);
    Store(c, field, b, static_cast<uint8_t *>(record));
  });
}

ENGINE_API ENGResult EngineFreeBLOBField(ENGHandle cursor, const void *, uint16_t field) {
  return Guarded([&] {
    auto forget = [field](auto &blobs) { field == 0 ? blobs.clear() : void(blobs.erase(field)); };
    if (IsParadoxCursor(cursor)) return forget(ParadoxCursorOf(cursor).blobs);
    forget(CursorOf(cursor).blobs);
  });
}
