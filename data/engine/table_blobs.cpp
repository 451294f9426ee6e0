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
#include "foundation/runtime_error.h"

namespace {

constexpr uint16_t kBlobReadWrite = 0;
constexpr uint16_t kBlobReadOnly = 1;

uint16_t EngineNumber(const CVar &reference) { return static_cast<uint16_t>(ReadFieldRef(reference).number + 1); }

}  // namespace

uint16_t CMerlaDriver::OpenBlobFor(uint16_t number, uint16_t mode) {
  if (m_blobModes.size() != m_descriptors.size()) m_blobModes.assign(m_descriptors.size(), 0);
  uint8_t &open = m_blobModes[number];
  // Open for reading, a write needs it reopened for writing.
  if (open && (mode == kBlobReadOnly || open == 2)) return 0;
  if (open) EngineFreeBLOBField(m_cursor, m_recordBuffer, static_cast<uint16_t>(number + 1));
  open = 0;
  uint16_t result = EngineOpenBLOBField(m_cursor, m_recordBuffer, static_cast<uint16_t>(number + 1), mode);
  if (result == kEngBlobAlreadyOpen) result = 0;
  if (result == 0) open = mode == kBlobReadOnly ? 1 : 2;
  return result;
}

void CMerlaDriver::FreeAllBlobs() {
  if (std::none_of(m_blobModes.begin(), m_blobModes.end(), [](uint8_t open) { return open != 0; })) return;
  EngineFreeBLOBField(m_cursor, m_recordBuffer, 0);
  std::fill(m_blobModes.begin(), m_blobModes.end(), 0);
}

bool CMerlaDriver::IsBlobOpen(const CVar &reference) {
  const uint16_t number = ReadFieldRef(reference).number;
  return number < m_blobModes.size() && m_blobModes[number] != 0;
}

uint16_t CMerlaDriver::GetBlobSize(const CVar &reference, uint32_t &size) {
  size = 0;
  const uint16_t result = EngineGetBLOBSize(m_cursor, m_recordBuffer, EngineNumber(reference), &size);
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

int32_t CMerlaDriver::ReadBlob(uint16_t number, uint32_t start, uint32_t count, char *buffer, bool) {
  buffer[0] = 0;
  EnsureFetched();
  if (AtPhantomRecord() || OpenBlobFor(number, kBlobReadOnly)) return 0;
  uint32_t read = 0;
  if (EngineReadBLOBBytes(m_cursor, m_recordBuffer, static_cast<uint16_t>(number + 1), start, count, buffer, &read))
    read = 0;
  buffer[read] = 0;
  return static_cast<int32_t>(read);
}

uint32_t CMerlaDriver::ReadBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, void *buffer) {
  uint32_t read = 0;
  const uint16_t result =
      EngineReadBLOBBytes(m_cursor, m_recordBuffer, EngineNumber(reference), offset, count, buffer, &read);
  if (result && result != kEngBlobOffsetBeyondSize) ReportEngineError(result, true);
  return read;
}

std::string CMerlaDriver::ReadMemoText(const CVar &reference) {
  const uint32_t size = OpenBlob(reference, kBlobReadOnly);
  std::string text(size, '\0');
  if (size) text.resize(ReadBlobBytes(reference, 0, size, text.data()));
  return text;
}

uint16_t CMerlaDriver::WriteBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, const void *data) {
  uint16_t result = OpenBlobFor(ReadFieldRef(reference).number, kBlobReadWrite);
  if (result == 0) result = EngineWriteBLOBBytes(m_cursor, m_recordBuffer, EngineNumber(reference), offset, count, data);
  if (result == 0) m_modified = true;
  return result;
}

uint16_t CMerlaDriver::TruncateBlob(const CVar &reference, uint32_t size) {
  uint16_t result = OpenBlobFor(ReadFieldRef(reference).number, kBlobReadWrite);
  if (result == 0) result = EngineTruncateBLOB(m_cursor, m_recordBuffer, EngineNumber(reference), size);
  if (result == 0) m_modified = true;
  return result;
}

void CMerlaDriver::FreeBlob(const CVar &reference) {
  const uint16_t number = ReadFieldRef(reference).number;
  if (number < m_blobModes.size() && m_blobModes[number]) {
    EngineFreeBLOBField(m_cursor, m_recordBuffer, static_cast<uint16_t>(number + 1));
    m_blobModes[number] = 0;
  }
}

uint16_t CMerlaDriver::WriteBlobValue(const CVar &value, const CVar &reference) {
  const FieldRefParts parts = ReadFieldRef(reference);
  std::string text;
  if (!(value.tag >= TAG_BLANK_INT && value.tag <= TAG_BLANK)) {
    if (value.tag == TAG_STRING) {
      const TextRecord *record = CVar::TextRecordOf(value);
      text.assign(record->text, static_cast<size_t>(record->length));
    } else if (IsBlobFieldTag(value.tag)) {
      CMerlaDriver *owner = GetSlotDriver(CVar::FieldSlot(value));
      if (owner) text = owner->ReadMemoText(value);
    } else {
      return kStoreTypeMismatch;
    }
  }
  uint16_t result = OpenBlobFor(parts.number, kBlobReadWrite);
  uint32_t at = 0;
  // The additive mark appends to what the field holds.
  if (result == 0 && parts.decimals) result = EngineGetBLOBSize(m_cursor, m_recordBuffer, EngineNumber(reference), &at);
  if (result == 0 && !parts.decimals) result = EngineTruncateBLOB(m_cursor, m_recordBuffer, EngineNumber(reference), 0);
  if (result == 0 && !text.empty())
    result = EngineWriteBLOBBytes(m_cursor, m_recordBuffer, EngineNumber(reference), at,
                                  static_cast<uint32_t>(text.size()), text.data());
  if (result) ReportEngineError(result, true);
  m_modified = true;
  return 0;
}
