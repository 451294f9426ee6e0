// The table driver's description of one field: its place and sizes, whether
// a single-field index covers it, and its settings: the check record a local
// table keeps, or the server's constraints, read once while the table is open
// and kept per field with the names of the constraints that gave them.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "data/engine/engine_results.h"
#include "data/engine/field_description.h"
#include "data/engine/server_constraints.h"
#include "data/engine/table_driver.h"
#include "data/engine/validity_checks.h"

namespace {

// Fills a FieldDescription from the driver's parallel field arrays and index list, then attaches
// at most one kind of setting. Server constraints are gathered for the whole table into
// m_columnInfo; if that holds anything, the local check records are not consulted. The result
// points into the driver's own containers, so it must not outlive them.
constexpr uint16_t kFieldHasChecks = 1;
// Separate bits, so one request can ask for all three (0x38), while each returned item is compared
// with a single kind.
constexpr int32_t kCheckConstraint = 0x08, kNotNullConstraint = 0x10, kDefaultConstraint = 0x20;

}  // namespace

const SQLColInfo *CMerlaDriver::FindColumnInfo(uint16_t n) const {
  for (const SQLColInfo &info : m_columnInfo)
    if (info.field == n) return &info;
  return nullptr;
}

SQLColInfo &CMerlaDriver::ColumnInfoOf(uint16_t n) {
  for (SQLColInfo &info : m_columnInfo)
    if (info.field == n) return info;
  SQLColInfo &made = m_columnInfo.emplace_back();
  made.field = n;
  return made;
}

void CMerlaDriver::DescribeField(uint16_t n, FieldDescription &out, bool skipServerConstraints) {
  out = FieldDescription{};
  // An unknown field number leaves the defaults, which a caller can recognise by the null
  // descriptor.
  if (n >= m_descriptors.size()) return;
  const EngineFieldDescriptor &d = m_descriptors[n];
  out.name = d.name;
  out.fieldIndex = n;
  out.width = static_cast<uint16_t>(d.units1);
  out.scale = static_cast<uint16_t>(std::abs(d.units2));
  out.logicalType = ReadFieldRef(m_fieldRefs[n]).tag;
  out.descriptor = &d;
  for (const EngineIndexDescription &index : IndexDescriptions()) {
    // Index key fields count from 1, so field 0 matches keyFields[0] == 1. The first match decides
    // the direction; a field covered only by a primary or expression index keeps keyKind 0.
    if (index.expression || index.primary || index.keyFieldCount != 1 || index.keyFields[0] != n + 1) continue;
    out.keyKind = index.descending ? 2 : 1;
    break;
  }

  IServerConstraints *service = GetServerConstraints();
  // An empty m_columnInfo is what triggers the read, so a table without constraints stays eligible
  // for another. A caller walking all fields passes skipServerConstraints to have the server asked
  // at field 0 only.
  if (!m_standard && m_database && service && m_columnInfo.empty() && (!skipServerConstraints || n == 0)) {
    auto fieldNumber = [&](const std::string &name) -> int32_t {
      for (size_t i = 0; i < m_descriptors.size(); ++i)
        if (strcasecmp(m_descriptors[i].name, name.c_str()) == 0) return static_cast<int32_t>(i);
      return -1;
    };
    std::vector<ServerConstraint> items;
    service->ListServerConstraints(*m_database, kCheckConstraint | kNotNullConstraint | kDefaultConstraint,
                                   m_tableName, items);
    for (ServerConstraint &item : items) {
      int32_t isMaximum = 0;
      std::string value;
      if (item.kind == kCheckConstraint) {
        const int32_t bounded = ParseBoundConstraint(item.detail, fieldNumber, isMaximum, value);
        // For "(QTY >= 10)" the parser returns QTY's number, isMaximum 0 and value "10", which
        // becomes that field's minimum below. Appending keeps any column the server named itself
        // in front.
        if (bounded >= 0) item.fields.push_back(m_descriptors[static_cast<size_t>(bounded)].name);
      }
      if (item.fields.empty()) continue;
      const int32_t number = fieldNumber(item.fields.front());
      if (number < 0) continue;
      // The record is made before the kind is examined, so a check that bounds nothing still
      // leaves one, and m_columnInfo then counts as read.
      SQLColInfo &info = ColumnInfoOf(static_cast<uint16_t>(number));
      if (item.kind == kCheckConstraint && !value.empty()) {
        (isMaximum ? info.maximum : info.minimum) = value;
        (isMaximum ? info.maximumName : info.minimumName) = item.name;
      } else if (item.kind == kNotNullConstraint) {
        info.required = 1;
        info.requiredName = item.name;
      } else if (item.kind == kDefaultConstraint) {
        info.defaultValue = item.detail;
      }
    }
  }

  if (!m_columnInfo.empty()) {
    out.columnInfo = FindColumnInfo(n);
    return;
  }
  if (d.checkState != kFieldHasChecks) return;
  // A flag rather than an emptiness test, since a table may yield no records. It also keeps the
  // in-place text conversion below from running twice.
  if (!m_validityChecksRead) {
    m_validityChecks = ReadValidityChecks(m_databaseHandle, m_tableName, m_driverType);
    m_validityChecksRead = true;
    // The texts are shown in the program's set whenever the table's differs,
    // as the data driver always writes them in the table's.
    for (EngineValidityCheck &check : m_validityChecks) {
      const uint16_t field = check.field;
      // Check records number fields from 1: field 3 uses m_fieldRefs[2], and a number out of range
      // gets tag 0, so it is not treated as character data.
      const uint8_t tag = field >= 1 && field <= m_fieldRefs.size() ? ReadFieldRef(m_fieldRefs[field - 1u]).tag : 0;
      ConvertCheckTexts(check, tag == TAG_FIELD_CHAR || tag == TAG_SQL_CHAR, [&](char *text, size_t size) {
        ConvertFromTableCharset(text, text, static_cast<int32_t>(strnlen(text, size)), true);
      });
    }
  }
  for (const EngineValidityCheck &check : m_validityChecks)
    if (check.field == d.number) out.check = &check;
}
