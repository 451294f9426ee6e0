// The table list of the Database object: the engine's list of a database's
// tables, one entry at a time. On a directory of tables text tables are
// left out, and in the session's own directory so are backup copies unless
// the settings show them.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "data/access/database_object.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/work_area_context.h"
#include "foundation/database_layer_services.h"
#include "foundation/dates.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/setting_keys.h"
#include "platform/mfc/cmd_target.h"

namespace {

constexpr int kDatabaseNotOpenError = 241;
constexpr uint32_t kOnlyDefaultType = 1, kSystemTables = 2, kExtended = 4;
constexpr UINT kBackupPrefix = 34210;
constexpr int32_t kNoDate = 0x7FFFFFFF;

// Suppresses the engine's prompts and index callbacks while it lists.
class QuietEngine {
 public:
  QuietEngine() {
    ++EnginePromptsSuppressed();
    ++EngineIndexCallbacksSuppressed();
  }
  ~QuietEngine() {
    --EnginePromptsSuppressed();
    --EngineIndexCallbacksSuppressed();
  }
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

int32_t DayNumber(int32_t engineDate) {
  uint16_t month = 0, day = 0;
  int16_t year = 0;
  if (engineDate == 0 || EngineDecodeDate(engineDate, &month, &day, &year) || year <= 0) return kNoDate;
  return JulianDayOfYear(year) + JulianDayOfMonth(year, month, day);
}

}  // namespace

bool CDatabase::BeginTableList(uint32_t flags, TableListEntry &entry) {
  const ENGHandle database = GetHandle();
  if (!database) RaiseErrorText(kDatabaseNotOpenError, m_record->name.c_str());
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
    QuietEngine quiet;
    CWaitCursor wait;
    result = EngineOpenTableListCursor(database, (flags & kExtended) ? 1 : 0, (flags & kSystemTables) ? 1 : 0,
                                       nullptr, &m_tableList);
  }
  if (result) RaiseEngineError(result, true);
  return NextTable(entry);
}

bool CDatabase::NextTable(TableListEntry &entry) {
  if (!m_tableList) return false;
  const bool sessionDirectory = IsSessionDefault() != 0;
  const std::string backupPrefix = LoadResString(kBackupPrefix);
  const bool showBackups = GetDesktopShowBackupFiles() != 0;
  EngineTableListRecord record{};
  while (EngineFetchNextRecord(m_tableList, 0, &record, nullptr) == 0) {
    char name[sizeof record.name + 1] = {};
    std::memcpy(name, record.name, sizeof record.name);
    const std::string extension(record.extension, strnlen(record.extension, sizeof record.extension));
    if (m_record->standard) {
      if (strcasecmp(extension.c_str(), "txt") == 0) continue;
      if (m_tableListFlags & kOnlyDefaultType) {
        const char *wanted = m_record->defaultTableType == kKoralTableType ? "dbf" : "db";
        if (strcasecmp(extension.c_str(), wanted) != 0) continue;
      }
      if (sessionDirectory && !showBackups && !backupPrefix.empty() &&
          strncasecmp(name, backupPrefix.c_str(), backupPrefix.size()) == 0)
        continue;
      ConvertNameFromStandard(name);
      entry.name = Lower(std::string(name) + "." + extension);
    } else {
      entry.name = name;
    }
    entry.standard = m_record->standard;
    entry.date = DayNumber(record.date);
    entry.time = static_cast<int32_t>(record.time);
    entry.size = record.sizeKb;
    entry.extended = (m_tableListFlags & kExtended) ? record.recordCount : 0;
    return true;
  }
  return false;
}
