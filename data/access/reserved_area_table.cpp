// Opening a table in the reserved work area and listing its fields.
#include "data/access/reserved_area_table.h"

#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/runtime_error.h"

ReservedAreaTable::ReservedAreaTable(TableRequest request) {
  try {
    if (!request.tableName.empty() && OpenTableInArea(request, kScratchWorkArea, kOpenReadOnly, -1, false) == 0)
      m_driver = GetAreaDriver(kScratchWorkArea);
  } catch (...) {
    m_driver = nullptr;
  }
  // A table that cannot be opened contributes nothing; its error is not the caller's.
  if (!m_driver) PendingRuntimeError() = PendingError{};
}

ReservedAreaTable::~ReservedAreaTable() {
  if (m_driver) ReleaseAreaDriver(kScratchWorkArea);
}

bool ReservedAreaTable::ListFields(std::vector<std::string> &names, std::vector<CVar> &records) const {
  if (!m_driver) return false;
  for (uint16_t n = 0; n < m_driver->GetFieldCount(); ++n) {
    names.emplace_back(m_driver->FieldDescriptors()[n].name);
    // The field record itself, not the value it reads: it outlives the open.
    records.push_back(m_driver->GetFieldReference(n));
  }
  return true;
}
