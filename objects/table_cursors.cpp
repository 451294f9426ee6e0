// Moving over member tables. Keys added to a bag while a cursor stands in its
// map never move the cursor: the map keeps its entries in key order and an
// insertion leaves the current entry where it is.
#include "objects/table_cursors.h"

#include "objects/class_map.h"
#include "foundation/var.h"

#include <algorithm>
#include <cstring>
#include <string>

void TableBookmark(ITable1 &table, CVar &cell, int set) {
  const int size = table.PositionSize();
  if (set) {
    std::string position(static_cast<size_t>(size), '\0');
    if (CVar::IsStringTag(cell.tag)) {
      const TextRecord *text = CVar::TextRecordOf(cell);
      std::memcpy(position.data(), text->text, std::min<size_t>(size, std::max(text->length, 0)));
    }
    table.SetPosition(position.data());
    return;
  }
  std::string position(static_cast<size_t>(size), '\0');
  table.GetPosition(position.data());
  CVar::SetString(cell, position.data(), size);
}

// ---- TableFromMap ----
TableFromMap::TableFromMap(const std::map<int32_t, uint32_t> &map) : m_map(map), m_at(map.end()) {}

int TableFromMap::GoFirst() {
  m_atStart = 0;
  m_at = m_map.begin();
  return !AtEnd();
}

int TableFromMap::Skip(int n) {
  m_atStart = 0;
  if (n == 0) return 0;
  if (n > 0) {
    for (; n > 0; --n) {
      if (AtEnd()) return 0;
      ++m_at;  // a move from the last entry reaches the end and counts
    }
    return 1;
  }
  for (; n < 0; ++n) {
    if (m_at == m_map.begin()) {
      m_atStart = 1;
      return 0;
    }
    --m_at;
  }
  return 1;
}

void TableFromMap::GetPosition(void *buffer) {
  // The end has no key; INT32_MIN is never a member key.
  int32_t key = AtEnd() ? INT32_MIN : m_at->first;
  std::memcpy(buffer, &key, sizeof key);
}

void TableFromMap::SetPosition(const void *buffer) {
  int32_t key;
  std::memcpy(&key, buffer, sizeof key);
  m_at = m_map.find(key);
}

int TableFromMap::GoLast() {
  m_atStart = 0;
  if (m_map.empty()) {
    m_at = m_map.end();
    return 0;
  }
  m_at = std::prev(m_map.end());
  return 1;
}

int TableFromMap::GetCurrent(int32_t *key, uint32_t *value) {
  if (AtEnd()) return 0;
  *key = m_at->first;
  *value = m_at->second;
  return 1;
}

// ---- TableFromAutoMap ----
TableFromAutoMap::TableFromAutoMap(const CDispatchMap &map) : m_map(map) {}

int32_t TableFromAutoMap::Count() const { return m_map.propertyCount + m_map.methodCount + m_map.eventCount; }

int TableFromAutoMap::GoFirst() {
  m_index = 0;
  m_atStart = 0;
  return Count() > 0;
}

int TableFromAutoMap::Skip(int n) {
  if (n == 0) return 0;
  m_index += n;
  if (m_index < 0) {
    m_index = 0;
    m_atStart = 1;
    return 0;
  }
  m_atStart = 0;
  return !AtEnd();
}

void TableFromAutoMap::GetPosition(void *buffer) { std::memcpy(buffer, &m_index, sizeof m_index); }

void TableFromAutoMap::SetPosition(const void *buffer) { std::memcpy(&m_index, buffer, sizeof m_index); }

int TableFromAutoMap::GoLast() {
  m_index = Count() - 1;
  m_atStart = 0;
  if (m_index < 0) m_index = 0;
  return Count() > 0;
}

int TableFromAutoMap::GetCurrent(int32_t *key, uint32_t *value) {
  if (m_index < 0 || AtEnd()) return 0;
  const int16_t nameId = static_cast<int16_t>(m_map.memberNameIds[m_index] & 0xFFFF);
  *key = nameId;
  *value = 0;
  LookupClassMember(m_map, nameId, value);
  return 1;
}

// ---- TableFrom2Tables ----
TableFrom2Tables::TableFrom2Tables(IEnumInternal &first, IEnumInternal &second) : m_first(first), m_second(second) {}

int TableFrom2Tables::GoFirst() {
  m_inFirst = 1;
  if (m_first.GoFirst()) return 1;
  m_inFirst = 0;
  return m_second.GoFirst();
}

void TableFrom2Tables::StepForward() {
  if (!m_inFirst) {
    m_second.Skip(1);
    return;
  }
  m_first.Skip(1);
  if (m_first.AtEnd()) {
    m_inFirst = 0;
    m_second.GoFirst();
  }
}

int TableFrom2Tables::StepBack() {
  if (m_inFirst) {
    m_first.Skip(-1);
    return !m_first.AtStart();
  }
  // From the second table's end its last entry is one step back.
  if (m_second.AtEnd()) {
    if (m_second.GoLast()) return 1;
  } else {
    m_second.Skip(-1);
    if (!m_second.AtStart()) return 1;
  }
  // Past the second table's first entry: the first table's last, when it has
  // one; else the second table's first stays, marked at its start.
  if (m_first.GoLast()) {
    m_inFirst = 1;
    return 1;
  }
  m_second.GoFirst();
  return 0;
}

int TableFrom2Tables::Skip(int n) {
  if (n == 0) return 0;
  for (; n > 0; --n) {
    if (AtEnd()) return 0;
    StepForward();
  }
  for (; n < 0; ++n)
    if (!StepBack()) return 0;
  return !AtEnd();
}

int TableFrom2Tables::PositionSize() { return 4 + std::max(m_first.PositionSize(), m_second.PositionSize()); }

void TableFrom2Tables::GetPosition(void *buffer) {
  std::memset(buffer, 0, PositionSize());
  std::memcpy(buffer, &m_inFirst, 4);
  Current().GetPosition(static_cast<char *>(buffer) + 4);
}

void TableFrom2Tables::SetPosition(const void *buffer) {
  std::memcpy(&m_inFirst, buffer, 4);
  m_inFirst = m_inFirst != 0;
  Current().SetPosition(static_cast<const char *>(buffer) + 4);
}

int TableFrom2Tables::GoLast() {
  if (m_second.GoLast()) {
    m_inFirst = 0;
    return 1;
  }
  m_inFirst = 1;
  return m_first.GoLast();
}

int TableFrom2Tables::GetCurrent(int32_t *key, uint32_t *value) { return Current().GetCurrent(key, value); }
