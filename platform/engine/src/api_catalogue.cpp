// What a driver offers to those who define tables: its field types with
// their sizes, its table types (levels) and its index types. Koral and
// Paradox tables are the engine's own; the SQL servers are described by the
// column types their CREATE TABLE takes. ODBC sources, whose types depend on
// the driver behind them, answer that they are not built yet.
#include <cstdlib>
#include <iterator>
#include <string>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/drivers.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/dbf_header.h"
#include "platform/engine/src/koral/field_codec.h"

namespace {

struct FieldTypeRow {
  const char *name;
  uint16_t physical, logical, subtype;
  int16_t minimum, defaultSize, maximum, maximumDecimals;
};

// The lock field comes last: callers move it there anyway.
constexpr FieldTypeRow kKoralTypes[] = {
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

// The physical codes the Paradox cursor reports; sizes as the file keeps them.
constexpr FieldTypeRow kParadoxTypes[] = {
    {"ALPHA", 0x101, 1, 0, 1, 20, 255, 0},      {"NUMBER", 0x102, 7, 0, 8, 8, 8, 0},
    {"MONEY", 0x103, 7, 21, 8, 8, 8, 0},        {"DATE", 0x104, 2, 0, 4, 4, 4, 0},
    {"SHORT", 0x105, 5, 0, 2, 2, 2, 0},         {"MEMO", 0x106, 3, 22, 0, 10, 240, 0},
    {"BINARY", 0x107, 3, 23, 0, 10, 240, 0},    {"FMTMEMO", 0x108, 3, 24, 0, 10, 240, 0},
    {"OLE", 0x109, 3, 25, 0, 10, 240, 0},       {"GRAPHIC", 0x10A, 3, 26, 0, 10, 240, 0},
    {"LONG", 0x10B, 6, 0, 4, 4, 4, 0},          {"TIME", 0x10C, 10, 0, 4, 4, 4, 0},
    {"TIMESTAMP", 0x10D, 11, 0, 8, 8, 8, 0},    {"LOGICAL", 0x10E, 4, 0, 1, 1, 1, 0},
    {"AUTOINC", 0x10F, 6, 29, 4, 4, 4, 0},      {"BCD", 0x110, 8, 0, 1, 32, 32, 32},
    {"BYTES", 0x111, 9, 0, 1, 20, 255, 0},
};

// Column types of the SQL servers: physical code 0x400 plus the logical
// type (an automatic key 0x421), sizes as the CREATE TABLE text takes them.
constexpr FieldTypeRow kPgsqlTypes[] = {
    {"VARCHAR", 0x401, 1, 0, 1, 20, 4095, 0},       {"DATE", 0x402, 2, 0, 4, 4, 4, 0},
    {"TEXT", 0x403, 3, 22, 0, 0, 0, 0},             {"BOOLEAN", 0x404, 4, 0, 1, 1, 1, 0},
    {"SMALLINT", 0x405, 5, 0, 2, 2, 2, 0},          {"INTEGER", 0x406, 6, 0, 4, 4, 4, 0},
    {"DOUBLE PRECISION", 0x407, 7, 0, 8, 8, 8, 0},  {"NUMERIC", 0x408, 8, 0, 1, 18, 32, 32},
    {"BYTEA", 0x409, 9, 0, 0, 0, 0, 0},             {"TIME", 0x40A, 10, 0, 8, 8, 8, 0},
    {"TIMESTAMP", 0x40B, 11, 0, 8, 8, 8, 0},        {"SERIAL", 0x421, 6, 29, 4, 4, 4, 0},
};
constexpr FieldTypeRow kSqliteTypes[] = {
    {"VARCHAR", 0x401, 1, 0, 1, 20, 4095, 0},  {"DATE", 0x402, 2, 0, 4, 4, 4, 0},
    {"TEXT", 0x403, 3, 22, 0, 0, 0, 0},        {"BOOLEAN", 0x404, 4, 0, 1, 1, 1, 0},
    {"SMALLINT", 0x405, 5, 0, 2, 2, 2, 0},     {"INTEGER", 0x406, 6, 0, 4, 4, 4, 0},
    {"DOUBLE", 0x407, 7, 0, 8, 8, 8, 0},       {"NUMERIC", 0x408, 8, 0, 1, 18, 32, 32},
    {"BLOB", 0x409, 9, 0, 0, 0, 0, 0},         {"TIME", 0x40A, 10, 0, 8, 8, 8, 0},
    {"TIMESTAMP", 0x40B, 11, 0, 8, 8, 8, 0},
};

EngineTableType KoralTableType(int level) {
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

// Paradox tables are created at level 7 only; servers have one table type.
EngineTableType OtherTableType(const std::string &driver) {
  EngineTableType t{};
  bool paradox = driver == "PARADOX";
  CopyText(t.name, paradox ? "LEVEL 7" : "TABLE", sizeof t.name);
  t.validityChecks = 1;
  t.preference = 10;
  t.maximumFields = paradox ? 255 : 1600;
  t.maximumRecordSize = paradox ? 32750 : 32767;
  t.longestFieldName = paradox ? 25 : 31;
  t.level = int16_t(paradox ? 7 : 0);
  return t;
}

struct Catalogue {
  const char *driver;
  const FieldTypeRow *types;
  size_t count;
};
constexpr Catalogue kCatalogues[] = {
    {"KORAL", kKoralTypes, std::size(kKoralTypes)},
    {"PARADOX", kParadoxTypes, std::size(kParadoxTypes)},
    {"PGSQL", kPgsqlTypes, std::size(kPgsqlTypes)},
    {"SQLITE", kSqliteTypes, std::size(kSqliteTypes)},
};

// The driver's catalogue, in capitals; a known driver without one fails as
// not built.
const Catalogue &CatalogueOf(const char *driverName, std::string &driver) {
  driver = UpperAscii(TextArgument(driverName));
  for (const Catalogue &c : kCatalogues)
    if (driver == c.driver) return c;
  if (!FindDriver(driver.c_str())) FailWith(kEngUnknownDriver, kContextDriver, driver);
  FailWith(kEngNotApplicable, kContextDriver, driver, "Catalogues of driver " + driver + ": not implemented yet.");
}

}  // namespace

ENGINE_API ENGResult EngineOpenFieldTypeListCursorFor(const char *driverName, uint16_t, ENGHandle *list) {
  return Guarded([&] {
    Require(list);
    std::string driver;
    const Catalogue &c = CatalogueOf(driverName, driver);
    *list = OpenList([&](ListCursor &l) {
      l.recordSize = sizeof(EngineFieldType);
      for (size_t i = 0; i < c.count; ++i) {
        const FieldTypeRow &row = c.types[i];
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
    std::string driver;
    CatalogueOf(driverName, driver);
    *list = OpenList([&](ListCursor &l) {
      l.recordSize = sizeof(EngineTableType);
      if (driver == "KORAL")
        for (int level : {3, 4, 5}) l.Append(KoralTableType(level));
      else
        l.Append(OtherTableType(driver));
    });
  });
}

ENGINE_API ENGResult EngineOrdinal85(const char *driverName, const char *tableType, EngineTableType *record) {
  return Guarded([&] {
    Require(record);
    std::string driver;
    CatalogueOf(driverName, driver);
    std::string name = UpperAscii(TextArgument(tableType));
    if (driver != "KORAL") {
      EngineTableType only = OtherTableType(driver);
      if (!name.empty() && name != only.name) FailWith(kEngUnknownDriver, kContextDriver, name);
      *record = only;
      return;
    }
    for (int level : {3, 4, 5})
      if (name.empty() || name == "LEVEL " + std::to_string(level) || name == std::to_string(level)) {
        *record = KoralTableType(name.empty() ? 5 : level);
        return;
      }
    FailWith(kEngUnknownDriver, kContextDriver, name, "Koral tables have no table type " + name + ".");
  });
}

ENGINE_API ENGResult EngineOrdinal88(const char *driverName, ENGHandle *list) {
  return Guarded([&] {
    Require(list);
    std::string driver;
    CatalogueOf(driverName, driver);
    *list = OpenList([&](ListCursor &l) {
      l.recordSize = sizeof(EngineIndexType);
      EngineIndexType t{};
      if (driver == "KORAL") {
        // Single-index files: one ascending key, kept up to date while open.
        CopyText(t.name, "NDX", sizeof t.name);
        t.expressionKeys = 1;
        t.caseSensitiveOnly = 1;
        t.maintained = 1;
        t.unique = 1;
        l.Append(t);
        return;
      }
      // A primary key and maintained secondary indexes, both directions.
      CopyText(t.name, "PRIMARY", sizeof t.name);
      t.primary = 1;
      t.maintained = 1;
      t.unique = 1;
      l.Append(t);
      t = EngineIndexType{};
      CopyText(t.name, "SECONDARY", sizeof t.name);
      t.maintained = 1;
      t.descending = 1;
      t.unique = 1;
      l.Append(t);
    });
  });
}
