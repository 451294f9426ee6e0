// The validity checks of a rowset's table: read once at the open from the
// engine's list of the table's checks, and given to the field objects with
// each field's structure. The stored bounds and defaults are decoded by the
// data driver of the table's type.
#include <algorithm>
#include <cstring>

#include "data/access/data_driver.h"
#include "data/access/field_object.h"
#include "data/access/rowset.h"
#include "data/access/validity_checks.h"
#include "data/engine/validity_checks.h"

namespace {
constexpr uint16_t kRowsetChecksTextType = 1;
constexpr uint16_t kFieldHasChecks = 1;
}  // namespace

void CXenoRowSet::ReadValidityChecks() {
  // A table whose checks cannot be listed shows its fields without them.
  m_checks = ::ReadValidityChecks(m_database, m_tableName, m_driverType);
  if (!NeedsCharConversion()) return;
  for (EngineValidityCheck &check : m_checks) {
    const auto field = std::find_if(m_descriptors.begin(), m_descriptors.end(),
                                    [&](const EngineFieldDescriptor &d) { return d.number == check.field; });
    ConvertCheckTexts(check, field != m_descriptors.end() && field->type == kRowsetChecksTextType, [&](char *text, size_t size) {
      FromTableChars(text, text, static_cast<int32_t>(strnlen(text, size)));
    });
  }
}

CDataDriver &CXenoRowSet::TableDataDriver() {
  if (!m_dataDriver) m_dataDriver = NewDataDriver(m_driverType, m_local ? 1 : 3, false);
  return *m_dataDriver;
}

void CXenoRowSet::DescribeField(uint16_t number, CFieldStructure &structure) {
  structure.ClearChecks();
  const EngineFieldDescriptor *descriptor = FieldDescriptor(number);
  if (!descriptor) return;
  structure.name = descriptor->name;
  structure.fieldIndex = number;
  structure.width = static_cast<uint16_t>(descriptor->units1);
  structure.scale = static_cast<uint16_t>(descriptor->units2 < 0 ? -descriptor->units2 : descriptor->units2);
  structure.logicalType = ReadFieldRef(m_fieldRefs[number]).tag;
  // Only a table that keeps checks needs its driver's types (answers and
  // server tables may have no type catalogue to ask).
  if (descriptor->checkState != kFieldHasChecks || m_checks.empty()) return;
  CDataDriver &driver = TableDataDriver();
  structure.typeIndex = driver.TypeIndexOfCode(descriptor->type);
  const EngineFieldType *type = driver.FieldType(structure.typeIndex);
  // A database that is not local keeps its bounds as texts.
  const uint16_t engineType = !m_local ? kRowsetChecksTextType : type ? static_cast<uint16_t>(type->logicalType) : descriptor->type;
  for (const EngineValidityCheck &check : m_checks)
    if (check.field == descriptor->number) DecodeValidityCheck(driver, check, engineType, structure);
}
