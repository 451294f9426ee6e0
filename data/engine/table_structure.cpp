// What a table driver tells about its table as a whole: the structure
// listing of DISPLAY STRUCTURE, the last-update date, the table level and the
// header counter, and the flush of the engine's buffers.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/engine/engine_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_list.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_names.h"
#include "foundation/dates.h"
#include "foundation/message_format.h"
#include "foundation/res_string.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "foundation/times.h"

namespace {

constexpr uint16_t kFieldTypeListOrdinal = 86;

constexpr UINT kIdStructureTable = 20524;
constexpr UINT kIdStructureType = 20525;
constexpr UINT kIdStructureRecords = 20526;
constexpr UINT kIdStructureUpdated = 20527;
constexpr UINT kIdStructureHeadings = 20528;
constexpr UINT kIdStructureTotal = 20529;
constexpr size_t kStructureLineEnd = 66;
constexpr uint32_t kHiddenField = 2;
// The engine's timestamp counts years from 1900 in standard-database tables.
constexpr int32_t kStandardYearBase = 1900;
constexpr size_t kTableStructureHeaderSize = 32;
constexpr size_t kHeaderCounterByte = 13;

// The type names of the structure listing: Koral physical types, and the
// engine's logical types for the other tables.
const char *FieldTypeName(const EngineFieldDescriptor &d) {
  switch (d.type) {
    case 513: return "CHARACTER";
    case 514: return "NUMERIC";
    case 515: return "MEMO";
    case 516: return "LOGICAL";
    case 517: return "DATE";
    case 518: return "FLOAT";
    case 520: return "OLE";
    case 521: return "BINARY";
    case 1: return "ALPHA";
    case 2: return "DATE";
    case 3: return d.subtype == 25 ? "OLE" : d.subtype == 26 ? "BINARY" : d.subtype == 23 ? "GRAPHIC" : "MEMO";
    case 4: return "LOGICAL";
    case 5: return "SHORT";
    case 6: return "LONG";
    case 7: return d.subtype == 21 ? "MONEY" : "NUMBER";
    case 8: return "BCD";
    case 9: return "BYTES";
    case 10: return "TIME";
    case 11: return "TIMESTAMP";
    default: return "UNKNOWN";
  }
}

bool HasDecimals(const EngineFieldDescriptor &d) { return d.type == 514 || d.type == 518 || d.type == 7 || d.type == 8; }

// The size the driver type's field-type list fixes for a field's type, 0
// when the list gives it none (the field's own width counts then).
int32_t FixedTypeSize(const std::string &driverType, const EngineFieldDescriptor &d) {
  ENGHandle list = 0;
  if (driverType.empty() || CallEngine(kFieldTypeListOrdinal, driverType.c_str(), uint16_t(0), &list) != 0) return 0;
  EngineFieldType t{};
  int32_t size = 0;
  while (size == 0 && EngineFetchNextRecord(list, 0, &t, nullptr) == 0)
    if (t.logicalType == d.type && t.subtype == d.subtype && t.minimumSize == t.maximumSize) size = t.minimumSize;
  EngineCloseHandle(&list);
  return size;
}

// Memo, OLE and binary fields list as 10 wide, dates as 8; a field of
// another table without a width of its own as wide as its type is.
int32_t ListedWidth(const EngineFieldDescriptor &d, bool koral, const std::string &driverType) {
  if (d.type == 515 || d.type == 520 || d.type == 521) return 10;
  if (d.type == 517) return 8;
  if (!koral && d.units1 == 0) return FixedTypeSize(driverType, d);
  return d.units1;
}

// The text put into a column from `column` (1-based) on, the line padded
// with blanks up to it.
void PutAt(std::string &line, size_t column, const std::string &text) {
  if (line.size() < column - 1) line.resize(column - 1, ' ');
  line.replace(column - 1, text.size() > line.size() - (column - 1) ? line.size() - (column - 1) : text.size(), text);
}

std::string RightAligned(int32_t value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%*d", width, value);
  return text;
}

void WriteStructureLine(const std::string &line) {
  RuntimeHost().OutputText(line, 0, 0);
  RuntimeHost().EndOutputLine();
}

}  // namespace

std::string CMerlaDriver::StructureFieldLine(uint16_t n) {
  const CVar &reference = m_fieldRefs[n];
  const EngineFieldDescriptor &d = m_descriptors[ReadFieldRef(reference).number];
  std::string line = RightAligned(n + 1, 5);
  if (GetRuntimeSettings().fieldsOn && CurrentFieldList().IsInFieldList(reference)) PutAt(line, 7, ">");
  PutAt(line, 8, d.name);
  PutAt(line, 35, FieldTypeName(d));
  PutAt(line, 50, RightAligned(ListedWidth(d, m_koral, DriverTypeName()), 5));
  if (HasDecimals(d) && d.units2 > 0) PutAt(line, 55, RightAligned(d.units2, 5));
  PutAt(line, kStructureLineEnd, IsFieldIndexed(reference) ? "Y" : "N");
  return line;
}

bool CMerlaDriver::GetLastUpdateParts(int32_t &year, uint16_t &month, uint16_t &day) {
  double stamp = 0;
  uint16_t length = 0;
  if (EngineGetProperty(m_cursor, kPropCursorLastUpdate, &stamp, sizeof stamp, &length) != 0) return false;
  int16_t engineYear = 0;
  if (EngineDecodeDate(static_cast<int32_t>(stamp / kMsPerDay), &month, &day, &engineYear) != 0) return false;
  year = engineYear + (m_standard ? kStandardYearBase : 0);
  return true;
}

// A table of a server alias names no driver type of its own: its cursor's
// properties do.
std::string CMerlaDriver::DriverTypeName() const {
  if (!m_driverType.empty()) return m_driverType;
  return std::string(m_properties.driverType, strnlen(m_properties.driverType, sizeof m_properties.driverType));
}

void CMerlaDriver::DisplayStructure() {
  WriteStructureLine(FormatMessageText(LoadResString(kIdStructureTable), FileNamePart(m_tableName).c_str()));
  WriteStructureLine(FormatMessageText(LoadResString(kIdStructureType), DriverTypeName().c_str()));
  if (m_standard) {
    m_recordCountValid = false;
    WriteStructureLine(FormatMessageText(LoadResString(kIdStructureRecords), static_cast<int>(GetRecordCount())));
  }
  int32_t year = 0;
  uint16_t month = 0, day = 0;
  if (GetLastUpdateParts(year, month, day))
    WriteStructureLine(FormatMessageText(LoadResString(kIdStructureUpdated),
                                         FormatDate(DayNumberFromParts(year, month, day, false)).c_str()));
  const std::string dashes(kStructureLineEnd, '-');
  WriteStructureLine(dashes);
  WriteStructureLine(LoadResString(kIdStructureHeadings));
  for (uint16_t n = 0; n < m_fieldRefs.size(); ++n)
    if (m_descriptors[ReadFieldRef(m_fieldRefs[n]).number].rights != kHiddenField) WriteStructureLine(StructureFieldLine(n));
  WriteStructureLine(dashes);
  WriteStructureLine(FormatMessageText(LoadResString(kIdStructureTotal), static_cast<int>(m_properties.recordSize)));
  RecordEngineFailure(0);
}

// The engine keeps the header's date current as records are written.
int32_t CMerlaDriver::GetLastUpdate() {
  int32_t year = 0;
  uint16_t month = 0, day = 0;
  if (GetLastUpdateParts(year, month, day)) return DayNumberFromParts(year, month, day, false);
  return INT32_MAX;
}

int CMerlaDriver::GetTableLevel() const {
  if (IsParadoxTable()) return 4;
  switch (m_properties.tableLevel) {
    case 3: return 1;
    case 5: return 5;
    case 25: return 3;
    default: return 2;
  }
}

uint16_t CMerlaDriver::FlushTable() {
  const uint16_t result = EngineOrdinal65(m_cursor);
  RecordEngineFailure(result);
  return result;
}

int CMerlaDriver::NextHeaderCounter() {
  uint8_t header[kTableStructureHeaderSize] = {};
  if (EngineOrdinal872(m_cursor, header, kTableStructureHeaderSize) != 0) return 0;
  const uint8_t counter = header[kHeaderCounterByte] == 0 ? 1 : header[kHeaderCounterByte];
  header[kHeaderCounterByte] = static_cast<uint8_t>(counter + 1);
  EngineOrdinal873(m_cursor, header, kTableStructureHeaderSize);
  EngineOrdinal65(m_cursor);
  return counter;
}
