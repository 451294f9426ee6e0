// The validity checks of a rowset's table: read once at the open from the
// engine's list of the table's checks, and given to the field objects with
// each field's structure. The stored bounds and defaults are decoded by the
// data driver of the table's type.
#include <strings.h>

#include <cstring>

#include "data/access/data_driver.h"
#include "data/access/field_object.h"
#include "data/access/rowset.h"
#include "data/engine/engine_results.h"
#include "data/engine/validity_checks.h"
#include "foundation/value_text.h"

namespace {

constexpr uint16_t kTextType = 1;
constexpr uint16_t kFieldHasChecks = 1;

// A text of a fixed-size record member, which need not end in a zero.
std::string FixedText(const char *text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

void CXenoRowSet::ReadValidityChecks() {
  // A table whose checks cannot be listed shows its fields without them.
  m_checks = ::ReadValidityChecks(m_database, m_tableName, m_driverType);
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
  const uint16_t engineType = !m_local ? kTextType : type ? static_cast<uint16_t>(type->logicalType) : descriptor->type;
  for (const EngineValidityCheck &check : m_checks) {
    if (check.field != descriptor->number) continue;
    structure.required = check.required;
    const struct {
      uint16_t has;
      const char *stored;
      CVar &cell;
      std::string &text;
    } bounds[] = {{check.hasMinimum, check.minimum, structure.minimum, structure.minimumText},
                  {check.hasMaximum, check.maximum, structure.maximum, structure.maximumText},
                  {check.hasDefault, check.defaultValue, structure.defaultValue, structure.defaultText}};
    for (const auto &bound : bounds) {
      if (!bound.has) continue;
      driver.FieldToValue(bound.stored, engineType, bound.has, bound.cell);
      bound.text = FormatValueToText(bound.cell, false);
    }
    structure.picture = FixedText(check.picture, sizeof check.picture);
    structure.lookupTable = FixedText(check.lookupTable, sizeof check.lookupTable);
    structure.lookupType = static_cast<int32_t>(check.lookupType);
  }
}
