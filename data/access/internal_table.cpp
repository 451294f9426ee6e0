// A table opened by name outside every work area: the engine cursor, the
// whole-table operations on it (pack, index rebuild, index deletion, index
// selection) and the rowset that shows its fields. Every engine failure is
// raised as the engine's error.
#include "data/access/internal_table.h"

#include <strings.h>

#include "data/access/database_object.h"
#include "data/access/rowset.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_names.h"
#include "data/engine/work_area_context.h"
#include "platform/mfc/cmd_target.h"
#include "platform/mfc/supports.h"

namespace {

constexpr uint32_t kTranslateToLogical = 2;

}  // namespace

// Nothing is opened here: the constructor keeps the name and the modes until Open. The database is
// held by reference, so it must outlive this object.
CInternalTable::CInternalTable(const SessionDatabase &database, std::string tableName, bool exclusive, bool readOnly)
    : m_database(database), m_tableName(std::move(tableName)), m_exclusive(exclusive), m_readOnly(readOnly) {}

// Close comes first because it reaches the rowset through the face; only then is the counted
// reference given up.
CInternalTable::~CInternalTable() {
  Close();
  if (m_rowsetFace) m_rowsetFace->Release();
}

// Zero is the engine's success result and passes silently, so callers can wrap an engine call
// directly.
void CInternalTable::Raise(uint16_t result) {
  if (result) RaiseEngineError(result, true);
}

// A second call while the cursor is open does nothing, so the modes given to the constructor hold
// until Close.
void CInternalTable::Open() {
  if (m_cursor) return;
  const ENGHandle database = m_database.handle;
  const char *driverType = TableDriverTypeFor(m_database, m_tableName);
  Raise(OpenTableCursorWithCharset(database, m_tableName.c_str(), driverType, 0, m_readOnly ? 1 : 0,
                                   m_exclusive ? 1 : 0, kTranslateToLogical, &m_cursor));
  ReadProperties();
}

// The driver type and language driver are copied into the object's own strings. Close does not
// clear them, so they keep the last opened table's values until the next Open.
void CInternalTable::ReadProperties() {
  EngineCursorProperties properties{};
  Raise(EngineGetCursorProperties(m_cursor, &properties));
  m_properties.driverType = properties.driverType;
  m_properties.languageDriver = properties.languageDriver;
}

// The cursor has one closer. Once a rowset was made, closing the rowset closes the cursor too, and
// zeroing m_cursor keeps the handle from being closed a second time below. Without a rowset the
// handle is closed directly. The rowset object itself stays until the destructor.
void CInternalTable::Close() {
  if (m_rowsetFace) {
    if (CXenoRowSet *rowset = RowsetOf(m_rowsetFace)) rowset->CloseRowset(true);
    m_cursor = 0;  // the rowset closed it
  }
  if (m_cursor) EngineCloseHandle(&m_cursor);
}

// Without an open cursor this returns silently, as do the index operations below; a caller that
// needs to know must ask IsOpen first.
void CInternalTable::Pack() {
  if (!m_cursor) return;
  CWaitCursor wait;
  Raise(EnginePackTable(m_database.handle, m_cursor, nullptr, nullptr, 0));
}

void CInternalTable::RegenerateIndexes() {
  if (!m_cursor) return;
  CWaitCursor wait;
  Raise(EngineRegenerateAllIndexes(m_cursor));
}

void CInternalTable::DeleteIndex(const std::string &name) {
  if (!m_cursor) return;
  CWaitCursor wait;
  // A Koral table's indexes are tags of its production index, which the
  // engine finds from the table itself.
  const bool koral = strcasecmp(DriverType().c_str(), "KORAL") == 0;
  // The name goes into just one of two places: for a tag BYNAME on a Koral table the index name is
  // null and the tag is BYNAME; on another driver it is the reverse.
  Raise(EngineDeleteIndex(0, m_cursor, nullptr, nullptr, koral ? nullptr : name.c_str(),
                          koral ? name.c_str() : nullptr, 0, 0));
}

// Works on a bare cursor, so the driver type is asked of the engine rather than taken from a
// CInternalTable. The switch is tried only when that query succeeded, and a failure of either call
// reaches the one raise at the end.
void SelectIndexOfCursor(ENGHandle cursor, const std::string &name) {
  EngineCursorProperties properties{};
  uint16_t result = EngineGetCursorProperties(cursor, &properties);
  const bool koral = strcasecmp(properties.driverType, "KORAL") == 0;
  if (!result)
    result = EngineSwitchCursorIndex(cursor, koral ? nullptr : name.c_str(), koral ? name.c_str() : nullptr, 0, 0);
  if (result) RaiseEngineError(result, true);
}

void CInternalTable::SelectIndex(const std::string &name) {
  if (m_cursor) SelectIndexOfCursor(m_cursor, name);
}

// The cursor is handed over only when the rowset is first made, so the table must be open by then.
// Later calls return the same rowset.
CXenoRowSet &CInternalTable::Rowset() {
  if (!m_rowsetFace) {
    m_rowsetFace = NewRowset(nullptr);
    CXenoRowSet *rowset = RowsetOf(m_rowsetFace);
    // When the rowset cannot open on the cursor, the handle is forgotten here, and IsOpen answers
    // false from then on.
    if (m_cursor && !rowset->OpenOnCursor(m_cursor, m_database, false)) m_cursor = 0;
  }
  return *RowsetOf(m_rowsetFace);
}
