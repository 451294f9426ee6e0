// Opening a table in the reserved work area and listing its fields.
#include "data/access/reserved_area_table.h"

#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/runtime_error.h"

ReservedAreaTable::ReservedAreaTable(TableRequest request) {
  if (request.tableName.empty()) return;
  const uint16_t result = OpenTableInArea(request, kScratchWorkArea, kOpenReadOnly, -1, true);
  if (result) ReportEngineError(result, true);
  m_driver = GetAreaDriver(kScratchWorkArea);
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
