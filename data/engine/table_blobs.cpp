// The memo, binary and OLE fields of a table driver: a field's data is opened
// in the engine on first use for the current record, read and written there,
// and let go when the driver leaves the record. A write points the record
// buffer at the new data, which the record's write then keeps. A field's
// kind and binary type come from its descriptor and its typed header.
#include <algorithm>
#include <cstring>
#include <string>

#include "data/engine/binary_header.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/field_reference.h"
#include "foundation/runtime_error.h"

namespace {

constexpr int kBlobOpenAttempts = 3;
constexpr uint16_t kTableBlobsLogicalBlob = 3;
constexpr uint16_t kKoralOleType = 520;
constexpr uint16_t kSubtypeMemo = 22, kSubtypeBinary = 23, kSubtypeFormatted = 24, kSubtypeOle = 25, kTableBlobsSubtypeGraphic = 26;
// BLOB kinds GetBlobKind answers.
constexpr int32_t kKindImage = 1, kKindSound = 2, kKindTextMemo = 3, kKindOtherBinary = 4, kKindOle = 5;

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

bool CMerlaDriver::ReadBinaryHeader(const CVar &reference, uint16_t &stored) {
  uint32_t size = 0;
  if (GetBlobSize(reference, size) != 0 || size < kBinaryHeaderSize) return false;
  char head[kBinaryHeaderSize + 1] = {};
  const uint16_t number = ReadFieldRef(reference).number;
  const bool openedHere = !m_blobs.IsOpen(number);
  const int32_t read = ReadBlob(number, 0, kBinaryHeaderSize, head, false);
  if (openedHere) Blobs().Free(number);
  const auto *bytes = reinterpret_cast<const uint8_t *>(head);
  if (read != static_cast<int32_t>(kBinaryHeaderSize) || !IsBinaryHeader(bytes, size)) return false;
  stored = StoredTypeOf(bytes);
  return true;
}

uint32_t CMerlaDriver::GetBlobHeaderSize(const CVar &reference) {
  uint16_t stored = 0;
  const EngineFieldDescriptor *field = FieldDescriptor(ReadFieldRef(reference).number);
  return field && CarriesBinaryHeader(*field) && ReadBinaryHeader(reference, stored) ? kBinaryHeaderSize : 0;
}

bool CMerlaDriver::GetBinaryType(const CVar &reference, uint16_t &type) {
  type = 0;
  const EngineFieldDescriptor *field = FieldDescriptor(ReadFieldRef(reference).number);
  if (!field || !CarriesBinaryHeader(*field)) return false;
  // A graphic field holds an image whatever its header says.
  if (field->type == kTableBlobsLogicalBlob) {
    type = kBinaryTypeImage;
    return true;
  }
  uint16_t stored = 0;
  if (ReadBinaryHeader(reference, stored)) type = BinaryTypeOfStored(stored);
  return true;
}

int32_t CMerlaDriver::GetBlobKind(const CVar &reference) {
  const FieldRefParts parts = ReadFieldRef(reference);
  const EngineFieldDescriptor *field = FieldDescriptor(parts.number);
  if (!field) return kKindTextMemo;
  if (field->type == kKoralBinaryType) {
    // Data without a header counts as an image.
    uint16_t stored = 0;
    if (!ReadBinaryHeader(reference, stored)) return kKindImage;
    const uint16_t type = BinaryTypeOfStored(stored);
    return type == kBinaryTypeSound ? kKindSound : type == kBinaryTypeImage ? kKindImage : kKindOtherBinary;
  }
  if (field->type == kKoralOleType) return kKindOle;
  if (field->type != kTableBlobsLogicalBlob) return kKindTextMemo;
  switch (field->subtype) {
    case kSubtypeMemo: return kKindTextMemo;
    case kSubtypeBinary:
    case kSubtypeFormatted: return kKindOtherBinary;
    case kSubtypeOle: return kKindOle;
    case kTableBlobsSubtypeGraphic: return kKindImage;
    default:
      // Subtypes the table does not name go by the reference's BLOB kind.
      return IsTextMemo(parts) ? kKindTextMemo : BlobKindOf(parts) == 4 ? kKindOle : kKindOtherBinary;
  }
}
