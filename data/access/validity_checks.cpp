// Decoding a table's validity check into a field's structure: the stored
// bounds go through the data driver, so each table type's own field formats
// are read the way they are written.
#include "data/access/validity_checks.h"

#include <cstring>

#include "data/access/data_driver.h"
#include "data/access/field_object.h"
#include "foundation/text_helpers.h"
#include "foundation/value_text.h"

namespace {

// A text of a fixed-size record member, which need not end in a zero.
std::string FixedText(const char *text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

void DecodeValidityCheck(CDataDriver &driver, const EngineValidityCheck &check, uint16_t engineType,
                         CFieldStructure &structure) {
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
    const std::string keyword = BoundKeywordText(bound.has);
    bound.text = keyword.empty() ? TrimBlanks(FormatValueToText(bound.cell, false).c_str()) : keyword;
  }
  structure.picture = FixedText(check.picture, sizeof check.picture);
  structure.lookupTable = FixedText(check.lookupTable, sizeof check.lookupTable);
  structure.lookupType = static_cast<int32_t>(check.lookupType);
}

FieldChecks DescribedChecks(CDataDriver &driver, const FieldDescription &description, uint16_t engineType) {
  FieldChecks checks;
  if (const SQLColInfo *info = description.columnInfo) {
    checks.required = info->required;
    checks.minimum = info->minimum;
    checks.maximum = info->maximum;
    checks.defaultValue = info->defaultValue;
  } else if (description.check) {
    CFieldStructure read;
    DecodeValidityCheck(driver, *description.check, engineType, read);
    checks.required = read.required;
    checks.minimum = read.minimumText;
    checks.maximum = read.maximumText;
    checks.defaultValue = read.defaultText;
    checks.picture = read.picture;
    checks.lookupTable = read.lookupTable;
    checks.lookupType = read.lookupType;
  }
  return checks;
}
