// The memo, binary and OLE fields of a table driver: a field's data is opened
// in the engine on first use for the current record, read and written there,
// and let go when the driver leaves the record. A write points the record
// buffer at the new data, which the record's write then keeps.
#include <algorithm>
#include <cstring>
#include <string>

#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/field_reference.h"
#include "foundation/runtime_error.h"

namespace {

constexpr int kBlobOpenAttempts = 3;

uint16_t EngineNumber(const CVar &reference) { return static_cast<uint16_t>(ReadFieldRef(reference).number + 1); }

// Field references of the character types: engine strings (1), the two
// fixed-width text kinds (9, 15) and Koral character fields (25).
bool IsCharacterFieldTag(uint8_t tag) { return tag == 1 || tag == 9 || tag == 15 || tag == 25; }

}  // namespace

CBlobFields &CMerlaDriver::Blobs() {
  m_blobs.Attach(m_cursor, m_recordBuffer);
  return m_blobs;
}

// The engine refuses a BLOB whose record changed on disk since the buffer
// was read (another writer replaced the value): the record is read again
// and the open tried again, three attempts in all, unless the buffer holds
// changes of its own that a new read would lose. A table that cannot be
// written still gives its BLOBs for reading.
uint16_t CMerlaDriver::OpenBlobFor(uint16_t number, uint16_t mode) {
  uint16_t result = 0;
  for (int attempt = 0; attempt < kBlobOpenAttempts; ++attempt) {
    if (attempt > 0 && (m_modified || FetchCurrent() != 0)) break;
    result = Blobs().Open(number, mode);
    if (result == kEngCannotOpenForWriting && mode == kBlobOpenReadWrite)
      result = Blobs().Open(number, kBlobOpenReadOnly);
    if (result != kEngRecordChangedOnDisk) break;
  }
  return result;
}

void CMerlaDriver::FreeAllBlobs() { Blobs().FreeAll(); }

bool CMerlaDriver::IsBlobOpen(const CVar &reference) { return m_blobs.IsOpen(ReadFieldRef(reference).number); }

// A field not yet open is opened for the question and let go again.
uint16_t CMerlaDriver::GetBlobSize(const CVar &reference, uint32_t &size) {
  size = 0;
  EnsureFetched();
  MarkFieldBlank(reference, false);
  if (AtPhantomRecord()) {
    MarkFieldBlank(reference, true);
    return 0;
  }
  const uint16_t number = ReadFieldRef(reference).number;
  const bool openedHere = !m_blobs.IsOpen(number);
  uint16_t result = OpenBlobFor(number, kBlobOpenReadOnly);
  if (result == 0) result = Blobs().Size(number, size);
  if (openedHere) Blobs().Free(number);
  if (result == 0 && size == 0) MarkFieldBlank(reference, true);
  return result;
}

uint32_t CMerlaDriver::OpenBlob(const CVar &reference, uint16_t mode) {
  EnsureFetched();
  if (AtPhantomRecord()) return 0;
  const uint16_t result = OpenBlobFor(ReadFieldRef(reference).number, mode);
  if (result) ReportEngineError(result, true);
  uint32_t size = 0;
  GetBlobSize(reference, size);
  return size;
}

int32_t CMerlaDriver::ReadBlob(uint16_t number, uint32_t start, uint32_t count, char *buffer, bool convert) {
  buffer[0] = 0;
  EnsureFetched();
  if (AtPhantomRecord() || OpenBlobFor(number, kBlobOpenReadOnly) != 0) return 0;
  const int32_t read = Blobs().Read(number, start, count, buffer);
  if (convert && number < m_fieldRefs.size() && IsTextMemo(ReadFieldRef(m_fieldRefs[number])))
    FromTableChars(buffer, buffer, read);
  return read;
}

uint32_t CMerlaDriver::ReadBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, void *buffer) {
  uint32_t read = 0;
  const uint16_t result =
      EngineReadBLOBBytes(m_cursor, m_recordBuffer, EngineNumber(reference), offset, count, buffer, &read);
  if (result && result != kEngBlobOffsetBeyondSize) ReportEngineError(result, true);
  return read;
}

std::string CMerlaDriver::ReadMemoText(const CVar &reference, bool forProgram) {
  const uint32_t size = OpenBlob(reference, kBlobOpenReadOnly);
  std::string text(size, '\0');
  if (size) text.resize(ReadBlobBytes(reference, 0, size, text.data()));
  if (forProgram && IsTextMemo(ReadFieldRef(reference)))
    FromTableChars(text.data(), text.data(), static_cast<int32_t>(text.size()));
  return text;
}

uint16_t CMerlaDriver::WriteBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, const void *data) {
  const uint16_t number = ReadFieldRef(reference).number;
  uint16_t result = OpenBlobFor(number, kBlobOpenReadWrite);
  if (result == 0) result = Blobs().WriteBytes(number, offset, count, data);
  if (result == 0) m_modified = true;
  return result;
}

uint16_t CMerlaDriver::TruncateBlob(const CVar &reference, uint32_t size) {
  const uint16_t number = ReadFieldRef(reference).number;
  uint16_t result = OpenBlobFor(number, kBlobOpenReadWrite);
  if (result == 0) result = Blobs().Truncate(number, size);
  if (result == 0) m_modified = true;
  return result;
}

void CMerlaDriver::FreeBlob(const CVar &reference) { Blobs().Free(ReadFieldRef(reference).number); }

uint16_t CMerlaDriver::WriteBlobValue(const CVar &value, const CVar &reference) {
  const FieldRefParts parts = ReadFieldRef(reference);
  std::string text;
  if (!(value.tag >= TAG_BLANK_INT && value.tag <= TAG_BLANK)) {
    if (value.tag == TAG_STRING || IsCharacterFieldTag(value.tag)) {
      // A character field gives its text as it is shown.
      if (value.tag == TAG_STRING) {
        const TextRecord *record = CVar::TextRecordOf(value);
        text.assign(record->text, static_cast<size_t>(record->length));
      } else {
        text = FormatFieldRefValue(value);
      }
      if (IsTextMemo(parts)) ToTableChars(text.data(), text.data(), static_cast<int32_t>(text.size()));
    } else if (IsBlobFieldTag(value.tag)) {
      CMerlaDriver *owner = GetSlotDriver(CVar::FieldSlot(value));
      if (owner) text = owner->ReadMemoText(value);
    } else {
      return kStoreWrongFieldType;
    }
  }
  // The additive mark appends to what the field holds.
  uint16_t result = OpenBlobFor(parts.number, kBlobOpenReadWrite);
  if (result == 0) result = Blobs().Write(parts.number, text, parts.decimals != 0);
  if (result) ReportEngineError(result, true);
  m_modified = true;
  return 0;
}
