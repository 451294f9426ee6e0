// The fixture of the script tests on tables: the script run time with the
// real database layer started over a temporary directory that holds two
// Koral fixture tables, "customer" (one record), "orders" (empty) and
// "people" (three records, two of them in CA), as
// the default session's directory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/access/db_exception.h"
#include "data/engine/engine_calls.h"
#include "data/engine/engine_object.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_area_context.h"
#include "foundation/runtime_settings.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "objects/application_object.h"
#include "tests/support/objects/absent_application.h"
#include "tests/support/platform/temp_dir.h"
#include "tests/support/reports/script_runtime.h"

// A field of a Paradox table made for a test: its name, engine physical
// type and width (alpha fields).
struct ParadoxFieldSpec {
  const char *name;
  uint16_t type;
  int16_t width;
};

inline const std::vector<KoralFieldSpec> customerFields = {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}};
inline const std::vector<KoralFieldSpec> peopleFields = {{"NAME", 'C', 10, 0}, {"STATE", 'C', 2, 0}, {"AGE", 'N', 4, 0}};

class TableScriptTest : public PrintDriverRuntimeTest {
 protected:
  void SetUp() override {
    PrintDriverRuntimeTest::SetUp();
    settings_ = GetRuntimeSettings();
    InstallDatabaseAccessServices();
    // As in velmo, the layer hands the application its default session and
    // its database list.
    SetApplicationObject(&application_);
    StartDatabaseLayer();
    temp_.write("customer.dbf", KoralTableBytes(customerFields, {{"Ann", "   12.50"}}));
    temp_.write("orders.dbf", KoralTableBytes(customerFields, {}));
    temp_.write("people.dbf", KoralTableBytes(peopleFields, {{"Ann", "CA", "  10"}, {"Bob", "NY", "  20"},
                                                             {"Cy", "CA", "  30"}}));
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
  }
  void TearDown() override {
    StopDatabaseLayer();
    SetApplicationObject(nullptr);
    // SET commands of one test leave the next its own defaults.
    GetRuntimeSettings() = settings_;
    PrintDriverRuntimeTest::TearDown();
  }

  // A Paradox table of the session's directory keyed on its first
  // `keyFields` fields, with secondary indexes on the fields given (1-based),
  // the validity checks given and the further indexes described.
  // media.dbf: a level-5 table whose PIC field is binary, one record "one"
  // with the field empty, and its empty memo file.
  void WriteMediaTable() {
    std::string bytes = KoralTableBytes({{"NAME", 'C', 8, 0}, {"PIC", 'B', 10, 0}}, {{"one", ""}}, 0x8B);
    bytes[29] = 0x01;  // level 5: binary fields
    temp_.write("media.dbf", bytes);
    std::string header(512, '\0');
    header[0] = 1;
    temp_.write("media.dbt", header);
  }
  void CreateParadoxTable(const char *name, const std::vector<ParadoxFieldSpec> &specs,
                          const std::vector<uint16_t> &indexed = {}, uint16_t keyFields = 1,
                          const std::vector<EngineValidityCheck> &checks = {},
                          const std::vector<EngineIndexDescription> &described = {}) {
    std::vector<EngineFieldDescriptor> fields(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      fields[i].number = static_cast<uint16_t>(i + 1);
      std::strcpy(fields[i].name, specs[i].name);
      fields[i].type = specs[i].type;
      fields[i].units1 = specs[i].width;
    }
    std::vector<EngineIndexDescription> indexes(1 + indexed.size());
    indexes[0].primary = 1;
    indexes[0].keyFieldCount = keyFields;
    for (uint16_t i = 0; i < keyFields; ++i) indexes[0].keyFields[i] = static_cast<uint16_t>(i + 1);
    for (size_t i = 0; i < indexed.size(); ++i) {
      indexes[i + 1].keyFieldCount = 1;
      indexes[i + 1].keyFields[0] = indexed[i];
    }
    indexes.insert(indexes.end(), described.begin(), described.end());
    EngineTableDescriptor table{};
    std::strcpy(table.tableName, name);
    std::strcpy(table.driverType, "PARADOX");
    table.fieldCount = static_cast<uint16_t>(fields.size());
    table.fields = fields.data();
    table.indexCount = static_cast<uint16_t>(indexes.size());
    table.indexes = indexes.data();
    table.validityCheckCount = static_cast<uint16_t>(checks.size());
    table.validityChecks = checks.data();
    ASSERT_EQ(CallEngine(230, CurrentContext().databases[0]->handle, uint16_t{0},
                         static_cast<const EngineTableDescriptor *>(&table)),
              0);
  }

  // The native object behind a script expression's object value (the
  // variable keeps it).
  template <typename T>
  T *Native(const char *expression, T *(*of)(ISupports *)) {
    CVar cell;
    CVar::Init(cell);
    T *native = EvaluateExpressionText(expression, cell) && cell.tag == TAG_OBJECT ? of(CVar::GetObject(cell)) : nullptr;
    CVar::Release(cell);
    return native;
  }
  ISupports *Object(const char *expression) {
    return Native<ISupports>(expression, [](ISupports *object) { return object; });
  }

  DatabaseLayerApplication application_;
  TempDir temp_;
  RuntimeSettings settings_;
};
