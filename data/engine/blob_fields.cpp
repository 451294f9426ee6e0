// BLOB fields of a record buffer opened, read and written through the engine.
#include "data/engine/blob_fields.h"

#include <algorithm>

namespace {

// Callers count fields from 0 and the engine from 1, so field 0 goes out as 1. That keeps 0 free
// for FreeAll, which passes it in place of a field number.
uint16_t EngineNumber(uint16_t number) { return static_cast<uint16_t>(number + 1); }

}  // namespace

uint16_t CBlobFields::Open(uint16_t number, uint16_t mode) {
  // Grows on demand: opening field 4 first gives five entries, the other four 0 (not open).
  if (m_modes.size() <= number) m_modes.resize(number + 1u, 0);
  uint8_t &open = m_modes[number];
  // Open for reading, a write needs it reopened for writing.
  if (open && (mode == kBlobOpenReadOnly || open == 2)) return 0;
  if (open) EngineFreeBLOBField(m_cursor, m_record, EngineNumber(number));
  // Cleared before the reopen, so a failed open leaves the field marked not open and the next call
  // tries again.
  open = 0;
  uint16_t result = EngineOpenBLOBField(m_cursor, m_record, EngineNumber(number), mode);
  // A field the engine already holds open counts as opened, under the mode asked for.
  if (result == kEngBlobAlreadyOpen) result = 0;
  if (result == 0) open = mode == kBlobOpenReadOnly ? 1 : 2;
  return result;
}

void CBlobFields::Free(uint16_t number) {
  if (!IsOpen(number)) return;
  EngineFreeBLOBField(m_cursor, m_record, EngineNumber(number));
  m_modes[number] = 0;
}

void CBlobFields::FreeAll() {
  if (std::none_of(m_modes.begin(), m_modes.end(), [](uint8_t open) { return open != 0; })) return;
  EngineFreeBLOBField(m_cursor, m_record, 0);
  std::fill(m_modes.begin(), m_modes.end(), 0);
}

uint16_t CBlobFields::Size(uint16_t number, uint32_t &size) {
  size = 0;
  return EngineGetBLOBSize(m_cursor, m_record, EngineNumber(number), &size);
}

// The buffer needs count + 1 bytes, since the NUL goes after the last byte read: 512 bytes need
// 513. A result of 0 can mean a failure or no data.
int32_t CBlobFields::Read(uint16_t number, uint32_t start, uint32_t count, char *buffer) {
  buffer[0] = 0;
  if (Open(number, kBlobOpenReadOnly)) return 0;
  uint32_t read = 0;
  if (EngineReadBLOBBytes(m_cursor, m_record, EngineNumber(number), start, count, buffer, &read)) read = 0;
  buffer[read] = 0;
  return static_cast<int32_t>(read);
}

// Each step runs only while the result is 0, so a failed truncation writes nothing. Appending to 3
// bytes starts at offset 3.
uint16_t CBlobFields::Write(uint16_t number, const std::string &text, bool append) {
  uint16_t result = Open(number, kBlobOpenReadWrite);
  uint32_t at = 0;
  if (result == 0 && append) result = EngineGetBLOBSize(m_cursor, m_record, EngineNumber(number), &at);
  if (result == 0 && !append) result = EngineTruncateBLOB(m_cursor, m_record, EngineNumber(number), 0);
  // Empty text needs no write: a replace has already cut the field to 0 bytes.
  if (result == 0 && !text.empty())
    result = EngineWriteBLOBBytes(m_cursor, m_record, EngineNumber(number), at, static_cast<uint32_t>(text.size()),
                                  text.data());
  return result;
}

uint16_t CBlobFields::WriteBytes(uint16_t number, uint32_t offset, uint32_t count, const void *data) {
  uint16_t result = Open(number, kBlobOpenReadWrite);
  if (result == 0) result = EngineWriteBLOBBytes(m_cursor, m_record, EngineNumber(number), offset, count, data);
  return result;
}

// A field open only for reading is freed and reopened for writing first.
uint16_t CBlobFields::Truncate(uint16_t number, uint32_t size) {
  uint16_t result = Open(number, kBlobOpenReadWrite);
  if (result == 0) result = EngineTruncateBLOB(m_cursor, m_record, EngineNumber(number), size);
  return result;
}
