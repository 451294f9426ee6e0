// The table list of the Database object: the engine's list of a database's
// tables, one entry at a time, named and left out by the rule every table
// list follows.
#include "data/access/database_object.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_list_names.h"
#include "data/engine/work_area_context.h"
#include "foundation/dates.h"
#include "foundation/runtime_error.h"
#include "platform/mfc/cmd_target.h"

namespace {

constexpr int kDatabaseTableListDatabaseNotOpenError = 241;
constexpr int32_t kNoDate = 0x7FFFFFFF;

int32_t DayNumber(int32_t engineDate) {
  uint16_t month = 0, day = 0;
  int16_t year = 0;
  if (engineDate == 0 || EngineDecodeDate(engineDate, &month, &day, &year) || year <= 0) return kNoDate;
  return JulianDayOfYear(year) + JulianDayOfMonth(year, month, day);
}

}  // namespace

bool CDatabase::BeginTableList(uint32_t flags, TableListEntry &entry) {
  const ENGHandle database = GetHandle();
  if (!database) RaiseErrorText(kDatabaseTableListDatabaseNotOpenError, m_record->name.c_str());
  if (m_tableList) {
    // A server's list with the same flags is fetched again from its start.
    if (flags == m_tableListFlags && !m_record->standard && EngineRefreshCursor(m_tableList) == 0 &&
        EngineMoveCursorBeginning(m_tableList) == 0)
      return NextTable(entry);
    EngineCloseHandle(&m_tableList);
  }
  m_tableListFlags = flags;
  uint16_t result;
  {
    CQuietEngine quiet;
    CWaitCursor wait;
    result = EngineOpenTableListCursor(database, (flags & kTableListExtended) ? 1 : 0, (flags & kTableListSystemTables) ? 1 : 0,
                                       nullptr, &m_tableList);
  }
  if (result) RaiseEngineError(result, true);
  return NextTable(entry);
}

bool CDatabase::NextTable(TableListEntry &entry) {
  if (!m_tableList) return false;
  const bool sessionDirectory = IsSessionDefault() != 0;
  EngineTableListRecord record{};
  while (EngineFetchNextRecord(m_tableList, 0, &record, nullptr) == 0) {
    if (!TableListEntryName(*m_record, sessionDirectory, m_tableListFlags, record, entry.name)) continue;
    entry.standard = m_record->standard;
    entry.date = DayNumber(record.date);
    entry.time = static_cast<int32_t>(record.time);
    entry.size = record.sizeKb;
    entry.extended = (m_tableListFlags & kTableListExtended) ? record.recordCount : 0;
    return true;
  }
  return false;
}
