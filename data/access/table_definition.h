// The definition of a table that the data drivers create or restructure:
// its fields with their types, sizes, index kinds and validity properties,
// its primary key and its options. For a restructure each field also keeps
// what it was, so the drivers see what changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/engine/field_description.h"
#include "foundation/var.h"
#include "platform/engine/include/corda/records.h"

struct SessionDatabase;

// How a field's minimum, maximum and default are given: as value cells
// (forms 2, 4 and 6) or as texts (forms 3, 5 and 7); other forms give none.
inline bool ValueFormTakesCells(int32_t form) { return form == 2 || form == 4 || form == 6; }
inline bool ValueFormTakesTexts(int32_t form) { return form == 3 || form == 5 || form == 7; }

// A field's validity properties, compared as a whole for a restructure.
struct FieldChecks {
  int32_t required = 0;
  std::string minimum, maximum, defaultValue;  // texts (forms 3, 5, 7)
  std::string picture, lookupTable;
  int32_t lookupType = 0;

  bool Any() const {
    return required || !minimum.empty() || !maximum.empty() || !defaultValue.empty() || !picture.empty() ||
           !lookupTable.empty();
  }
  bool operator==(const FieldChecks &) const = default;
};

struct FieldDefinition {
  FieldDefinition();
  ~FieldDefinition();
  FieldDefinition(const FieldDefinition &other);
  FieldDefinition &operator=(const FieldDefinition &other);

  std::string name;
  std::string driverName;  // the driver the type index belongs to
  int16_t typeIndex = -1;
  int16_t size = 0;      // first unit count (width, precision)
  int16_t decimals = 0;  // second unit count
  char typeLetter = 0;
  int32_t indexKind = 0;  // 0 none, 1 ascending, 2 descending single-field index
  int32_t valueForm = 0;
  FieldChecks checks;
  CVar minimumValue, maximumValue, defaultValue;  // forms 2, 4 and 6

  // Restructure: the former number (1-based; 0 for a new field), whether
  // the type or size changed, and what the field was.
  uint16_t formerNumber = 0;
  bool changed = false;
  int32_t formerIndexKind = 0;
  FieldChecks formerChecks;

  bool IsNew() const { return formerNumber == 0; }
};

struct TableDefinition {
  std::shared_ptr<SessionDatabase> database;
  std::string tableName;
  std::string driverName;      // "KORAL", "PARADOX" or the server's driver
  std::string languageDriver;  // empty: the driver's default
  std::string password;        // empty: not protected
  // The group, levels and field rights a new protected Koral table takes.
  const EngineTableRights *security = nullptr;
  int16_t level = 0;           // Koral table level; 0 the driver's default
  std::vector<FieldDefinition> fields;
  std::vector<std::string> primaryKey;  // key field names, in key order
  std::vector<std::string> extraChecks; // check texts that belong to no field

  // Restructure only.
  struct DroppedField {
    uint16_t formerNumber;
    std::string name;
  };
  std::vector<DroppedField> droppedFields;
  bool primaryKeyChanged = false;
  bool dropOldPrimaryKey = false;
  // Servers: the table's constraints as its driver read them at the open.
  std::vector<SQLColInfo> columnInfo;
  std::string saveAsName;  // empty: the table keeps its name
  bool noBackup = false;   // Koral: keep no backups of the old files
};
