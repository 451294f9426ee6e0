// What a table window's status bar shows of its table (the record position
// and the edit and lock mode) and which optional features the table's kind
// offers. The texts are the resource library's; a table without physical
// record numbers has no position to show, nor has any table while an
// engine progress report is being shown.
#include <cstdint>
#include <string>
#include <strings.h>

#include "data/engine/engine_calls.h"
#include "data/engine/progress_words.h"
#include "data/engine/table_driver.h"
#include "foundation/message_format.h"
#include "foundation/res_string.h"

namespace {

constexpr UINT kIdPositionOfCount = 30028;
constexpr UINT kIdPosition = 30029;
constexpr UINT kIdBofOfCount = 30030;
constexpr UINT kIdBof = 30031;
constexpr UINT kIdEofOfCount = 30032;
constexpr UINT kIdEof = 30033;
constexpr UINT kIdModeExclusive = 30034;
constexpr UINT kIdModeTableLocked = 30035;
constexpr UINT kIdModeReadOnly = 30036;
constexpr UINT kIdModeRecordLocked = 30037;
// From this many records on, the count is left out of the position text.
constexpr uint32_t kLargeTable = 1000000;
constexpr int16_t kPhysicalNumbering = 0;
constexpr int kExplicitTableLock = 1;
constexpr int kExplicitRecordLock = 2;
// Feature 16 is offered by Paradox tables and by tables of databases other
// than the standard one that are not reached through ODBC.
constexpr uint32_t kFeatureOutsideServers = 16;

std::string Format(UINT id, uint32_t value) { return FormatMessageText(LoadResString(id), static_cast<int>(value)); }

std::string Format(UINT id, uint32_t first, uint32_t second) {
  return FormatMessageText(LoadResString(id), static_cast<int>(first), static_cast<int>(second));
}

}  // namespace

std::string CMerlaDriver::GetPositionStatusText() {
  if (!m_standard || m_properties.numbering != kPhysicalNumbering || StatusTextsSuppressed()) return "";
  const uint32_t count = GetRecordCount();
  const bool eof = IsEof();
  const bool bof = !eof && IsBof();
  if (count >= kLargeTable)
    return eof ? LoadResString(kIdEof) : bof ? LoadResString(kIdBof) : Format(kIdPosition, GetRecordNumber());
  if (eof) return Format(kIdEofOfCount, count);
  if (bof) return Format(kIdBofOfCount, count);
  return Format(kIdPositionOfCount, GetRecordNumber(), count);
}

std::string CMerlaDriver::GetModeStatusText() {
  if (m_readOnly) return LoadResString(kIdModeReadOnly);
  if (m_exclusive) return LoadResString(kIdModeExclusive);
  if (m_explicitLockKind == kExplicitRecordLock || m_autoRecordLock) {
    if (!IsEof() && GetLockStatus() != 0) return LoadResString(kIdModeRecordLocked);
  }
  if (m_explicitLockKind == kExplicitTableLock) return LoadResString(kIdModeTableLocked);
  return "";
}

bool CMerlaDriver::SupportsFeature(uint32_t kind) const {
  switch (kind) {
    case kFeaturePrimaryIndex:
    case 2:
    case 4:
    case 8:
    case 32: return IsParadoxTable();
    case kFeatureOutsideServers:
      return IsParadoxTable() || (!m_standard && strncasecmp(m_driverType.c_str(), "ODBC", 4) != 0);
    default: return false;
  }
}
