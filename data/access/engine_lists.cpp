// The engine's driver and alias lists walked through its list cursors. No
// engine failure is raised here: a list that cannot be opened is empty and a
// failed fetch ends the walk.
#include "data/access/engine_lists.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "foundation/interface_ids.h"
#include "platform/win32/nls/ansi_text.h"

namespace {

// The engine's whole record, of which only the fields named are read.
union AliasRecord {
  EngineDatabaseDescription description;
  // The fetch writes the record through these bytes, and the fields are then read through
  // `description`, which shares the storage.
  char bytes[sizeof(EngineDatabaseDescription)];
};

// A field that fills its whole array has no terminating zero, so the length is bounded by the
// array: four characters in a four-byte field give exactly those four.
std::string TextOf(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

uint16_t EngineOpenDriverListCursor(ENGHandle *cursor) { return CallEngine(80, cursor); }
uint16_t EngineGetDriverDescription(const char *driver, EngineDriverDescription *description) {
  return CallEngine(81, driver, description);
}
uint16_t EngineOpenDatabaseAliasListCursor(ENGHandle *cursor) { return CallEngine(82, cursor); }

}  // namespace

CEnumDriverList::CEnumDriverList() {
  // A nonzero result is a failure. The cursor is then forced to 0, the value the other methods
  // test before they call the engine.
  if (EngineOpenDriverListCursor(&m_cursor)) m_cursor = 0;
}

CEnumDriverList::~CEnumDriverList() {
  if (m_cursor) EngineCloseHandle(&m_cursor);
}

void *CEnumDriverList::GetInterface(int id) {
  return id == IID_IEnumDriverList ? static_cast<IEnumDriverList *>(this) : nullptr;
}

void CEnumDriverList::Rewind() {
  if (m_cursor) EngineMoveCursorBeginning(m_cursor);
}

// The name is cleared first, so the end of the list, a failed fetch and a missing cursor all look
// alike: empty name, false. A record with an empty name also answers false.
bool CEnumDriverList::Next(std::string &name) {
  name.clear();
  EngineDriverListRecord record{};
  if (m_cursor && EngineFetchNextRecord(m_cursor, 0, &record, nullptr) == 0) name = TextOf(record.name, sizeof record.name);
  return !name.empty();
}

// Only the pointer is kept and Next() compares against it, so the filter's text must outlive the
// list.
CEnumDatabaseList::CEnumDatabaseList(const char *driverFilter) : m_driverFilter(driverFilter) {
  if (EngineOpenDatabaseAliasListCursor(&m_cursor)) m_cursor = 0;
}

CEnumDatabaseList::~CEnumDatabaseList() {
  if (m_cursor) EngineCloseHandle(&m_cursor);
}

void *CEnumDatabaseList::GetInterface(int id) {
  return id == IID_IEnumDatabaseList ? static_cast<IEnumDatabaseList *>(this) : nullptr;
}

void CEnumDatabaseList::Rewind() {
  if (m_cursor) EngineMoveCursorBeginning(m_cursor);
}

bool CEnumDatabaseList::Next(std::string &name) {
  int32_t value = 0;
  // Without a filter the driver is not checked, so aliases whose driver the engine cannot describe
  // are listed too.
  return Next(name, value, m_driverFilter != nullptr);
}

bool CEnumDatabaseList::Next(std::string &name, int32_t &value, bool checkDriver) {
  name.clear();
  value = 0;
  if (!m_cursor) return false;
  AliasRecord record{};
  while (EngineFetchNextRecord(m_cursor, 0, record.bytes, nullptr) == 0) {
    if (checkDriver) {
      std::string driver = TextOf(record.description.driverType, sizeof record.description.driverType);
      // Such aliases are looked up and compared under the Koral name: the filter "KORAL" finds
      // them, while "STANDARD" matches none.
      if (driver == "STANDARD") driver = "KORAL";
      EngineDriverDescription description{};
      // A driver the engine cannot describe skips this alias only; the walk goes on.
      if (EngineGetDriverDescription(driver.c_str(), &description)) continue;
      if (m_driverFilter && driver != m_driverFilter) continue;
      // Set only when the driver is checked; otherwise the value stays 0.
      value = static_cast<int16_t>(description.loginNeeded);
    }
    // One byte more than the field, so that a name filling it still has room for the zero
    // OemToCharA writes.
    std::vector<char> text(sizeof record.description.name + 1, '\0');
    OemToCharA(TextOf(record.description.name, sizeof record.description.name).c_str(), text.data());
    // The cast to unsigned char matters: toupper is undefined for the negative values that
    // accented letters have where char is signed.
    for (char *c = text.data(); *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    name = text.data();
    break;
  }
  return !name.empty();
}

uint32_t CEnumDatabaseList::Count() {
  uint32_t count = 0;
  if (!m_cursor || EngineGetRecordCount(m_cursor, &count)) return 0;
  return count;
}

CEnumDatabaseList *NewEnumDatabaseList(const char *driverFilter) {
  return new CEnumDatabaseList(driverFilter);
}

uint32_t CountDatabases(const char *driverFilter) {
  CEnumDatabaseList *list = NewEnumDatabaseList(driverFilter);
  const uint32_t count = list->Count();
  list->Release();
  return count;
}
