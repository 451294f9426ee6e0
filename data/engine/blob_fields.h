// The BLOB fields of one record buffer of an engine cursor, as a table driver
// and a rowset both reach them: a field's data is opened in the engine on
// first use (for reading, or again for writing), read and written there, and
// let go when the owner leaves the record. A write points the record buffer
// at the new data, which the record's write then keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"

constexpr uint16_t kBlobOpenReadWrite = 0;
constexpr uint16_t kBlobOpenReadOnly = 1;

class CBlobFields {
 public:
  // The owner's cursor and record buffer; both may change while it lives.
  void Attach(ENGHandle cursor, uint8_t *record) {
    m_cursor = cursor;
    m_record = record;
  }
  void Reset() { m_modes.clear(); }
  // Field numbers are 0-based; 0 or the engine's result.
  uint16_t Open(uint16_t number, uint16_t mode);
  bool IsOpen(uint16_t number) const { return number < m_modes.size() && m_modes[number] != 0; }
  void Free(uint16_t number);
  void FreeAll();
  uint16_t Size(uint16_t number, uint32_t &size);
  // At most count bytes from start into buffer (NUL-terminated); 0 on a failure.
  int32_t Read(uint16_t number, uint32_t start, uint32_t count, char *buffer);
  // The field's data replaced by the text, or the text appended to it.
  uint16_t Write(uint16_t number, const std::string &text, bool append);
  uint16_t WriteBytes(uint16_t number, uint32_t offset, uint32_t count, const void *data);
  uint16_t Truncate(uint16_t number, uint32_t size);

 private:
  ENGHandle m_cursor = 0;
  uint8_t *m_record = nullptr;
  // Per field: 0 not open, 1 open for reading, 2 for writing.
  std::vector<uint8_t> m_modes;
};
