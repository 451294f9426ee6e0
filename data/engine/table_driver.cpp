// The table driver's construction, destruction and identity queries.
#include "data/engine/table_driver.h"

#include <strings.h>

#include "data/engine/engine_object.h"
#include "data/engine/work_area_context.h"
#include "foundation/name_table.h"

// Registers a driver under a slot and enters that slot in its work area, then undoes both at
// destruction in the session the driver was created in. SetClosed keeps the count of open tables
// that all drivers share, and IsSameTable matches a request against the table open here.
CMerlaDriver::CMerlaDriver(uint16_t workArea)
    : m_workArea(workArea), m_slot(RegisterDriver(this)), m_sessionId(CurrentSession()) {
  if (m_workArea != kNoWorkArea) SetAreaSlot(CurrentContext(), m_workArea, static_cast<int16_t>(m_slot));
}

CMerlaDriver::~CMerlaDriver() {
  CloseTable();
  UnregisterDriver(m_slot);
  if (m_workArea != kNoWorkArea) {
    CWorkAreaContext &context = GetSessionContext(m_sessionId);
    // The area is cleared only while it still holds this slot, so another driver that has since
    // taken it stays.
    if (context.areas[m_workArea] == static_cast<int16_t>(m_slot)) SetAreaSlot(context, m_workArea, -1);
  }
  UnbindAlias();
}

namespace {
int32_t openTables = 0;
}  // namespace

const int32_t *OpenTableCount() { return &openTables; }

void CMerlaDriver::SetClosed(bool closed) {
  // A repeated call with the same state stops here, so the count moves once per change.
  if (closed == m_closed) return;
  m_closed = closed;
  openTables += closed ? -1 : 1;
  if (!closed) return;
  m_columnInfo.clear();
  m_validityChecks.clear();
  m_validityChecksRead = false;
}

bool CMerlaDriver::CopyTableName(std::string &out) const {
  out = m_tableName;
  return !out.empty();
}

std::string CMerlaDriver::GetAliasText() const {
  return m_aliasNameIndex < 0 ? m_aliasText : std::string(NameText(m_aliasNameIndex));
}

bool CMerlaDriver::IsSameTable(const TableRequest &request, bool exclusive) const {
  if (m_closed) return false;
  bool same;
  if (!request.databaseName.empty() && !m_databaseName.empty()) {
    if (strcasecmp(request.databaseName.c_str(), m_databaseName.c_str()) != 0) return false;
    const bool requestStandard = request.database && request.database->standard;
    const std::string requested = requestStandard ? FileNamePart(request.tableName) : request.tableName;
    const std::string mine = m_standard ? FileNamePart(m_tableName) : m_tableName;
    // Case counts here, unlike in the comparison below: with neither side standard, "Orders" and
    // "ORDERS" differ.
    same = requested == mine;
  } else {
    same = strcasecmp(request.tableName.c_str(), m_tableName.c_str()) == 0;
  }
  // An exclusive request needs a table held exclusively; any other request accepts both.
  return same && (!exclusive || m_exclusive);
}
