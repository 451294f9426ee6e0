// What the Koral driver offers to those who define tables: its field types
// with their sizes, its table types (levels) and its index types. Only
// what the engine builds is described; other drivers answer that they are
// not built yet.
#include <cstdlib>
#include <string>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/drivers.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/dbf_header.h"
#include "platform/engine/src/koral/field_codec.h"

namespace {

void RequireKoral(const char *driverName) {
  std::string driver = UpperAscii(TextArgument(driverName));
  if (driver == "KORAL") return;
  if (!FindDriver(driver.c_str())) FailWith(kEngUnknownDriver, kContextDriver, driver);
  FailWith(kEngNotApplicable, kContextDriver, driver, "Catalogues of driver " + driver + ": not implemented yet.");
}

struct FieldTypeRow {
  const char *name;
  uint16_t physical, logical, subtype;
  int16_t minimum, defaultSize, maximum, maximumDecimals;
};

// The lock field comes last: callers move it there anyway.
constexpr FieldTypeRow kFieldTypes[] = {
    {"CHARACTER", kKoralCharacter, kLogicalString, 0, 1, 10, 254, 0},
    {"NUMERIC", kKoralNumeric, kLogicalFloat, kSubtypeFixedDecimals, 1, 10, 20, 18},
    {"FLOAT", kKoralFloat, kLogicalFloat, kSubtypeFixedDecimals, 1, 10, 20, 18},
    {"DATE", kKoralDate, kLogicalDate, 0, 8, 8, 8, 0},
    {"LOGICAL", kKoralLogical, kLogicalBool, 0, 1, 1, 1, 0},
    {"MEMO", kKoralMemo, kLogicalBlob, kSubtypeMemo, 10, 10, 10, 0},
    {"OLE", kKoralOle, kLogicalBlob, kSubtypeOle, 10, 10, 10, 0},
    {"BINARY", kKoralBinary, kLogicalBlob, kSubtypeGraphic, 10, 10, 10, 0},
    {"LOCKINFO", kKoralLockInfo, kLogicalLockInfo, 0, 8, 16, 24, 0},
};

EngineTableType TableTypeOf(int level) {
  EngineTableType t{};
  CopyText(t.name, "LEVEL " + std::to_string(level), sizeof t.name);
  std::string configured = Engine().configuration.Value("DRIVERS\\KORAL\\TABLE CREATE", "LEVEL");
  t.preference = int16_t(level == (configured.empty() ? 5 : std::atoi(configured.c_str())) ? 10 : level);
  t.maximumFields = 255;
  t.maximumRecordSize = 32767;
  t.longestFieldName = 10;
  t.level = int16_t(level);
  return t;
}

}  // namespace

ENGINE_API ENGResult EngineOpenFieldTypeListCursorFor(const char *driverName, uint16_t, ENGHandle *list) {
  return Guarded([&] {
    Require(list);
    RequireKoral(driverName);
    *list = OpenList([](ListCursor &l) {
      l.recordSize = sizeof(EngineFieldType);
      for (const FieldTypeRow &row : kFieldTypes) {
        EngineFieldType t{};
        CopyText(t.name, row.name, sizeof t.name);
        t.physicalType = int16_t(row.physical);
        t.logicalType = int16_t(row.logical);
        t.subtype = row.subtype;
        t.minimumSize = row.minimum;
        t.defaultSize = row.defaultSize;
        t.maximumPrecision = row.maximum;
        t.maximumSize = row.maximum;
        t.maximumDecimals = row.maximumDecimals;
        t.creatable = 1;
        l.Append(t);
      }
    });
  });
}

ENGINE_API ENGResult EngineOrdinal84(const char *driverName, ENGHandle *list) {
  return Guarded([&] {
    Require(list);
    RequireKoral(driverName);
    *list = OpenList([](ListCursor &l) {
      l.recordSize = sizeof(EngineTableType);
      for (int level : {3, 4, 5}) l.Append(TableTypeOf(level));
    });
  });
}

ENGINE_API ENGResult EngineOrdinal85(const char *driverName, const char *tableType, EngineTableType *record) {
  return Guarded([&] {
    Require(record);
    RequireKoral(driverName);
    std::string name = UpperAscii(TextArgument(tableType));
    for (int level : {3, 4, 5})
      if (name.empty() || name == "LEVEL " + std::to_string(level) || name == std::to_string(level)) {
        *record = TableTypeOf(name.empty() ? 5 : level);
        return;
      }
    FailWith(kEngUnknownDriver, kContextDriver, name, "Koral tables have no table type " + name + ".");
  });
}

ENGINE_API ENGResult EngineOrdinal88(const char *driverName, ENGHandle *list) {
  return Guarded([&] {
    Require(list);
    RequireKoral(driverName);
    *list = OpenList([](ListCursor &l) {
      // Single-index files: one ascending key, kept up to date while open.
      EngineIndexType t{};
      CopyText(t.name, "NDX", sizeof t.name);
      t.expressionKeys = 1;
      t.caseSensitiveOnly = 1;
      t.maintained = 1;
      t.unique = 1;
      l.Append(t);
    });
  });
}
